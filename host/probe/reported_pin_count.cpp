#include "host/probe/reported_pin_count.h"

#include "single_part/interface_codes.h"
#include "split/interface_codes.h"

namespace kx::host {

// Both interfaces number the two services alike.
static_assert(ModuleService::PinQuery == ProcessService::PinQuery);
static_assert(ModuleService::PinCount == ProcessService::PinCount);

void ReportedPinCount::answered(HostCall& call) noexcept {
    if (call.opcode == ModuleService::PinQuery) {
        call.result = call.a >= 0 && call.a < count_ ? 1 : 0;
    } else if (call.opcode == ModuleService::PinCount) {
        call.result = count_ < 0 ? 0 : count_;
    }
}

}  // namespace kx::host
