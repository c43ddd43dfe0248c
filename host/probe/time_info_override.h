#pragma once

#include <cstddef>
#include <optional>

#include "common/time_info.h"
#include "host/run/host_probe.h"
#include "host/run/single_part_instance.h"

namespace kx::host {

// Answers the time information service with a record of its own in place of the transport's,
// while it holds one; the transport's null answer (setAnswersNull) stays null. Attached
// before a probe that moves records (GuardedRecords), its record is the one moved.
class TimeInfoOverride final : public HostProbe {
public:
    explicit TimeInfoOverride(SinglePartInstance& instance) : HostProbe(instance.probes()) {}

    // The record from now on; nullopt returns to the transport's.
    void set(const std::optional<TimeInfo>& info) { info_ = info; }

    const void* handOver(const void* record, std::size_t size, Handover kind) noexcept override;

private:
    std::optional<TimeInfo> info_;
};

}  // namespace kx::host
