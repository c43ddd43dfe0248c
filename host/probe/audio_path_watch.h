#pragma once

#include <array>
#include <cstddef>

#include "host/probe/realtime_watch.h"
#include "host/run/host_probe.h"
#include "host/run/probe_list.h"

namespace kx::host {

// Counts what the module asks of the allocator, locks and sleeps inside the object's calls of
// its audio-path entries (realtime::counts), leaving out what the host itself does while it
// answers the module there. Counts only in a program that links the hooks (kx_realtime_hooks).
class AudioPathWatch final : public HostProbe {
public:
    template <Probed Object>
    explicit AudioPathWatch(Object& object) : HostProbe(object.probes()) {}

    void audioPath(AudioEntry entry, bool entering) noexcept override;
    void hostSide(bool entering) noexcept override;

private:
    void enter(int previous) noexcept;
    void leave() noexcept;

    // What was watched before each scope that is open now, innermost last. Calls nest only
    // as deep as a module's call of the host inside an entry; deeper ones are not counted
    // apart.
    std::array<int, 16> previous_{};
    std::size_t depth_ = 0;
    std::size_t lost_ = 0;  // scopes opened beyond the room above
};

}  // namespace kx::host
