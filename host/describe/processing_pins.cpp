#include "host/describe/processing_pins.h"

namespace kx::host {

std::vector<std::optional<int32_t>> processingPins(const std::vector<PinDescriptor>& descriptors) {
    std::vector<std::optional<int32_t>> numbers;
    numbers.reserve(descriptors.size());
    int32_t next = 0;
    for (const PinDescriptor& descriptor : descriptors) {
        numbers.push_back(keptOnProcessingSide(descriptor.flags) ? std::optional(next++)
                                                                 : std::nullopt);
    }
    return numbers;
}

}  // namespace kx::host
