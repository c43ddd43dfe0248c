#include "host/probe/guarded_records.h"

namespace kx::host {

const void* GuardedRecords::handOver(const void* record, std::size_t size, Handover kind) noexcept {
    if (record == nullptr) {
        return nullptr;
    }
    return pages_[static_cast<std::size_t>(kind)]->place(record, size);
}

}  // namespace kx::host
