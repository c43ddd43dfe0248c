#pragma once

#include <cstddef>

#include "host/probe/lent_records.h"
#include "host/run/host_probe.h"
#include "host/run/probe_list.h"

namespace kx::host {

// Lends every record that the host's own walk lends the module to fill (its pin descriptors,
// its properties) in a page of its own, ending where readable memory ends, and makes the page
// unreadable once the host has taken what the module wrote: a module that keeps the address
// and uses it in a later call faults there, and the fault names the record.
class LentWalk final : public HostProbe {
public:
    template <Probed Object>
    explicit LentWalk(Object& object) : HostProbe(object.probes()) {}

    void* lend(void* record, std::size_t size) noexcept override;
    void lentBack(void* placed) noexcept override;

private:
    LentRecords records_;
};

}  // namespace kx::host
