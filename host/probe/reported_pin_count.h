#pragma once

#include <cstdint>

#include "host/run/host_probe.h"
#include "host/run/probe_list.h"

namespace kx::host {

// Reports another number of pins than the module described: the pin count (service 14) is
// `count`, and the pin query (service 1) is true for the indexes below it.
class ReportedPinCount final : public HostProbe {
public:
    template <Probed Object>
    ReportedPinCount(Object& object, int32_t count) : HostProbe(object.probes()), count_(count) {}

    void answered(HostCall& call) noexcept override;

private:
    int32_t count_;
};

}  // namespace kx::host
