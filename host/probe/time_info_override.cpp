#include "host/probe/time_info_override.h"

namespace kx::host {

const void* TimeInfoOverride::handOver(const void* record, std::size_t /*size*/,
                                       Handover kind) noexcept {
    if (kind != Handover::TimeInfo || record == nullptr || !info_) {
        return record;
    }
    return &*info_;
}

}  // namespace kx::host
