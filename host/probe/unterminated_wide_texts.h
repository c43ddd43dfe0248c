#pragma once

#include "host/run/host_probe.h"
#include "host/run/split_editor.h"

namespace kx::host {

// Writes the 16-bit text of a pin (the second call of service 17) into all the room the
// editor object gives, with no terminator: a host that fills the room to its end.
class UnterminatedWideTexts final : public HostProbe {
public:
    explicit UnterminatedWideTexts(SplitEditor& editor)
        : HostProbe(editor.probes()), pins_(editor.pins()) {}

    void answered(HostCall& call) noexcept override;

private:
    const SplitPinStore& pins_;
};

}  // namespace kx::host
