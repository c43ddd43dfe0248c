#include "host/run/block_check.h"

#include <bit>
#include <cmath>

namespace kx::host {

BlockCheck& BlockCheck::operator+=(const BlockCheck& other) noexcept {
    unwritten += other.unwritten;
    writtenOutside += other.writtenOutside;
    nans += other.nans;
    infinities += other.infinities;
    subnormals += other.subnormals;
    return *this;
}

void checkOutput(std::span<const float> buffer, int32_t start, int32_t count, BlockCheck& check) {
    const auto first = static_cast<std::size_t>(start < 0 ? 0 : start);
    const std::size_t end = first + static_cast<std::size_t>(count < 0 ? 0 : count);
    for (std::size_t index = 0; index < buffer.size(); ++index) {
        const float sample = buffer[index];
        const bool marked = std::bit_cast<uint32_t>(sample) == MarkedNan;
        if (index < first || index >= end) {
            check.writtenOutside += marked ? 0 : 1;
        } else if (marked) {
            ++check.unwritten;
        } else if (std::isnan(sample)) {
            ++check.nans;
        } else if (std::isinf(sample)) {
            ++check.infinities;
        } else if (std::fpclassify(sample) == FP_SUBNORMAL) {
            ++check.subnormals;
        }
    }
}

}  // namespace kx::host
