#pragma once

#include "host/run/host_probe.h"
#include "host/run/probe_list.h"

namespace kx::host {

// Makes every call of the object's module entries (dispatcher, process, event) with the stack
// pointer `misalignment` bytes (0, 4, 8 or 12) past a 16-byte boundary, as a host that keeps
// only 4-byte alignment calls them.
class MisalignedCalls final : public HostProbe {
public:
    template <Probed Object>
    MisalignedCalls(Object& object, unsigned misalignment)
        : HostProbe(object.probes()), misalignment_(misalignment) {}

    unsigned misalignment() const noexcept override { return misalignment_; }

private:
    unsigned misalignment_;
};

}  // namespace kx::host
