#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "host/probe/guarded_page.h"
#include "host/run/host_probe.h"
#include "host/run/probe_list.h"

namespace kx::host {

// Hands every record (time information, events, texts) over so that it ends where the
// readable memory ends: the byte after what the interface gives cannot be read. Each kind of
// record has a page of its own, so that one stays where it was handed while another is.
class GuardedRecords final : public HostProbe {
public:
    // Throws HostError when the pages cannot be mapped.
    template <Probed Object>
    explicit GuardedRecords(Object& object) : HostProbe(object.probes()) {
        for (auto& page : pages_) {
            page = std::make_unique<GuardedPage>();
        }
    }

    const void* handOver(const void* record, std::size_t size, Handover kind) noexcept override;

private:
    std::array<std::unique_ptr<GuardedPage>, 3> pages_;  // by Handover
};

}  // namespace kx::host
