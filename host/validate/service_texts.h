#pragma once

#include <cstdint>
#include <optional>

#include "host/run/host_probe.h"
#include "host/run/split_host.h"
#include "host/validate/handed_texts.h"
#include "host/validate/session.h"

namespace kx::host::validate {

// Judges what a split object hands the host to read in its service calls, before the host
// reads it: editor service 6's text must be readable and end within LongestText bytes, and
// processing service 19's event must be readable whole. The host answers a call that fails 0
// without reading it, and judge() reports it. A text or an event on the module's stack is
// sound here: the host copies it during the call.
class ServiceTexts final : public HostProbe {
public:
    explicit ServiceTexts(SplitEditor& editor);
    explicit ServiceTexts(SplitProcessor& processor);

    bool admits(const HostCall& call) noexcept override;
    // Fails the test when a call since the last judgement handed what the host cannot read.
    void judge(Session& session);

private:
    struct Fault {
        int32_t pin;
        intptr_t address;
        TextEnd end;  // of a text; an event that cannot be read has none
    };

    bool editor_;
    std::optional<Fault> first_;
    int64_t faults_ = 0;
};

}  // namespace kx::host::validate
