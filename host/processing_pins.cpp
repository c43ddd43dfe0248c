#include "host/processing_pins.h"

namespace kx::host {

bool keptByProcessingSide(uint32_t flags) noexcept {
    return (flags & PinFlags::EditorOnly) == 0 || (flags & PinFlags::AlsoProcessing) != 0;
}

std::vector<std::optional<int32_t>> processingPins(const std::vector<PinDescriptor>& descriptors) {
    std::vector<std::optional<int32_t>> numbers;
    numbers.reserve(descriptors.size());
    int32_t next = 0;
    for (const PinDescriptor& descriptor : descriptors) {
        numbers.push_back(keptByProcessingSide(descriptor.flags) ? std::optional(next++)
                                                                 : std::nullopt);
    }
    return numbers;
}

}  // namespace kx::host
