#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/pin_descriptor.h"

namespace kx::host {

// For each descriptor in index order, the number of its pin on the processing side, or
// absent when that side makes none: the kept descriptors are numbered 0, 1, 2 ... in order,
// so a pin's number there falls behind its descriptor index after every editor-only one.
std::vector<std::optional<int32_t>> processingPins(const std::vector<PinDescriptor>& descriptors);

}  // namespace kx::host
