#include "host/probe/block_check.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kx::host {
namespace {

constexpr uint32_t ExponentBits = 0x7F800000U;
constexpr uint32_t MantissaBits = 0x007FFFFFU;

// The block is looked at in stretches of this many samples: most hold only finite normal
// numbers and zeros, which a plain loop without branches finds out at vector speed; only a
// stretch that holds something else is looked at sample by sample.
constexpr std::size_t Stretch = 64;

// How many samples lost the mark.
int64_t unmarked(std::span<const float> samples) noexcept {
    int64_t count = 0;
    for (std::size_t offset = 0; offset < samples.size(); offset += Stretch) {
        const std::span<const float> stretch =
            samples.subspan(offset, std::min(Stretch, samples.size() - offset));
        uint32_t inStretch = 0;
        for (const float sample : stretch) {
            inStretch += std::bit_cast<uint32_t>(sample) != MarkedNan ? 1U : 0U;
        }
        count += inStretch;
    }
    return count;
}

// True when a stretch holds anything but finite normal numbers and zeros: the mark, a NaN,
// an infinity or a subnormal.
bool holdsOtherThanNumbers(std::span<const float> stretch) noexcept {
    uint32_t other = 0;
    for (const float sample : stretch) {
        const uint32_t bits = std::bit_cast<uint32_t>(sample);
        const uint32_t exponent = bits & ExponentBits;
        other |= static_cast<uint32_t>(exponent == ExponentBits) |
                 (static_cast<uint32_t>(exponent == 0U) &
                  static_cast<uint32_t>((bits & MantissaBits) != 0U));
    }
    return other != 0U;
}

void classify(std::span<const float> stretch, BlockCheck& check) noexcept {
    for (const float sample : stretch) {
        if (std::bit_cast<uint32_t>(sample) == MarkedNan) {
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

}  // namespace

BlockCheck& BlockCheck::operator+=(const BlockCheck& other) noexcept {
    unwritten += other.unwritten;
    writtenOutside += other.writtenOutside;
    nans += other.nans;
    infinities += other.infinities;
    subnormals += other.subnormals;
    return *this;
}

void checkOutput(std::span<const float> buffer, int32_t start, int32_t count, BlockCheck& check) {
    const std::size_t first =
        std::min(static_cast<std::size_t>(start < 0 ? 0 : start), buffer.size());
    const std::size_t end =
        std::min(first + static_cast<std::size_t>(count < 0 ? 0 : count), buffer.size());
    check.writtenOutside += unmarked(buffer.first(first)) + unmarked(buffer.subspan(end));
    const std::span<const float> block = buffer.subspan(first, end - first);
    for (std::size_t offset = 0; offset < block.size(); offset += Stretch) {
        const std::span<const float> stretch =
            block.subspan(offset, std::min(Stretch, block.size() - offset));
        if (holdsOtherThanNumbers(stretch)) {
            classify(stretch, check);
        }
    }
}

}  // namespace kx::host
