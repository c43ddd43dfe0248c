#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "host/run/host_probe.h"
#include "host/run/probe_list.h"

namespace kx::host {

// Times the object's calls of the module's process entry, from just before the call to just
// after it, into room made beforehand: the audio path allocates nothing. Calls beyond the
// room are not timed.
class ProcessTimer final : public HostProbe {
public:
    template <Probed Object>
    ProcessTimer(Object& object, std::size_t room) : HostProbe(object.probes()) {
        durations_.reserve(room);
    }

    void audioPath(AudioEntry entry, bool entering) noexcept override;
    const std::vector<std::chrono::nanoseconds>& durations() const noexcept { return durations_; }

private:
    std::chrono::steady_clock::time_point start_{};
    std::vector<std::chrono::nanoseconds> durations_;
};

}  // namespace kx::host
