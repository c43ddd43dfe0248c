#include "host/run/call_log.h"

#include <algorithm>
#include <new>

namespace kx::host {

void CallLog::record(const HostCall& call) noexcept {
    try {
        calls_.push_back(call);
    } catch (const std::bad_alloc&) {
        ++dropped_;
    }
}

std::vector<HostCall> CallLog::withOpcode(int32_t opcode) const {
    std::vector<HostCall> matching;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(matching),
                 [opcode](const HostCall& call) { return call.opcode == opcode; });
    return matching;
}

std::size_t CallLog::count(int32_t opcode) const noexcept {
    return static_cast<std::size_t>(
        std::count_if(calls_.begin(), calls_.end(),
                      [opcode](const HostCall& call) { return call.opcode == opcode; }));
}

void CallLog::clear() noexcept {
    calls_.clear();
    dropped_ = 0;
}

}  // namespace kx::host
