#include "host/probe/block_check.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace kx::host {
namespace {

constexpr uint32_t ExponentBits = 0x7F800000U;
constexpr uint32_t MantissaBits = 0x007FFFFFU;

// The block is looked at in stretches of this many samples: most hold only finite normal
// numbers and zeros, which a plain loop without branches finds out at vector speed; only a
// stretch that holds something else is looked at sample by sample.
constexpr std::size_t Stretch = 64;

uint32_t bitsOf(float sample) noexcept { return std::bit_cast<uint32_t>(sample); }

// How many samples lost the mark.
int64_t unmarked(std::span<const float> samples) noexcept {
    int64_t count = 0;
    for (std::size_t offset = 0; offset < samples.size(); offset += Stretch) {
        const std::span<const float> stretch =
            samples.subspan(offset, std::min(Stretch, samples.size() - offset));
        uint32_t inStretch = 0;
        for (const float sample : stretch) {
            inStretch += bitsOf(sample) != MarkedNan ? 1U : 0U;
        }
        count += inStretch;
    }
    return count;
}

// Counts the samples of `region`, which starts at buffer index `from`, that lost the mark,
// and notes the first.
void checkOutside(std::span<const float> region, std::size_t from, int32_t pin,
                  BlockCheck& check) noexcept {
    const int64_t lost = unmarked(region);
    if (lost == 0) {
        return;
    }
    check.writtenOutside += lost;
    const auto found = std::find_if(region.begin(), region.end(),
                                    [](float sample) { return bitsOf(sample) != MarkedNan; });
    check.note(SampleFaultKind::WrittenOutside, pin,
               static_cast<int64_t>(from) + (found - region.begin()), MarkedNan, bitsOf(*found));
}

// True when a stretch holds anything but finite normal numbers and zeros: the mark, a NaN,
// an infinity or a subnormal.
bool holdsOtherThanNumbers(std::span<const float> stretch) noexcept {
    uint32_t other = 0;
    for (const float sample : stretch) {
        const uint32_t bits = bitsOf(sample);
        const uint32_t exponent = bits & ExponentBits;
        other |= static_cast<uint32_t>(exponent == ExponentBits) |
                 (static_cast<uint32_t>(exponent == 0U) &
                  static_cast<uint32_t>((bits & MantissaBits) != 0U));
    }
    return other != 0U;
}

void classify(std::span<const float> stretch, std::size_t from, int32_t pin,
              BlockCheck& check) noexcept {
    for (std::size_t offset = 0; offset < stretch.size(); ++offset) {
        const float sample = stretch[offset];
        const int64_t at = static_cast<int64_t>(from) + static_cast<int64_t>(offset);
        if (bitsOf(sample) == MarkedNan) {
            ++check.unwritten;
            check.note(SampleFaultKind::Unwritten, pin, at, MarkedNan, MarkedNan);
        } else if (std::isnan(sample)) {
            ++check.nans;
            check.note(SampleFaultKind::Nan, pin, at, MarkedNan, bitsOf(sample));
        } else if (std::isinf(sample)) {
            ++check.infinities;
            check.note(SampleFaultKind::Infinity, pin, at, MarkedNan, bitsOf(sample));
        } else if (std::fpclassify(sample) == FP_SUBNORMAL) {
            ++check.subnormals;
            check.note(SampleFaultKind::Subnormal, pin, at, MarkedNan, bitsOf(sample));
        }
    }
}

std::size_t kindIndex(SampleFaultKind kind) noexcept { return static_cast<std::size_t>(kind); }

}  // namespace

int64_t BlockCheck::count(SampleFaultKind kind) const noexcept {
    switch (kind) {
    case SampleFaultKind::Unwritten:
        return unwritten;
    case SampleFaultKind::WrittenOutside:
        return writtenOutside;
    case SampleFaultKind::Nan:
        return nans;
    case SampleFaultKind::Infinity:
        return infinities;
    case SampleFaultKind::Subnormal:
        return subnormals;
    case SampleFaultKind::InputChanged:
        return inputsChanged;
    }
    return 0;
}

void BlockCheck::note(SampleFaultKind kind, int32_t pin, int64_t sample, uint32_t before,
                      uint32_t after) noexcept {
    SampleFault& fault = first[kindIndex(kind)];
    if (fault.sample < 0) {
        fault = SampleFault{pin, sample, before, after};
    }
}

BlockCheck BlockCheck::outsideWritesOnly() const noexcept {
    BlockCheck kept = *this;
    kept.unwritten = kept.nans = kept.infinities = kept.subnormals = 0;
    for (const SampleFaultKind kind : {SampleFaultKind::Unwritten, SampleFaultKind::Nan,
                                       SampleFaultKind::Infinity, SampleFaultKind::Subnormal}) {
        kept.first[kindIndex(kind)] = SampleFault{};
    }
    return kept;
}

BlockCheck BlockCheck::withoutSubnormals() const noexcept {
    BlockCheck kept = *this;
    kept.subnormals = 0;
    kept.first[kindIndex(SampleFaultKind::Subnormal)] = SampleFault{};
    return kept;
}

BlockCheck& BlockCheck::operator+=(const BlockCheck& other) noexcept {
    unwritten += other.unwritten;
    writtenOutside += other.writtenOutside;
    nans += other.nans;
    infinities += other.infinities;
    subnormals += other.subnormals;
    inputsChanged += other.inputsChanged;
    for (std::size_t kind = 0; kind < SampleFaultKinds; ++kind) {
        if (first[kind].sample < 0) {
            first[kind] = other.first[kind];
        }
    }
    return *this;
}

void checkOutput(std::span<const float> buffer, int32_t start, int32_t count, BlockCheck& check,
                 int32_t pin) {
    const std::size_t first =
        std::min(static_cast<std::size_t>(start < 0 ? 0 : start), buffer.size());
    const std::size_t end =
        std::min(first + static_cast<std::size_t>(count < 0 ? 0 : count), buffer.size());
    checkOutside(buffer.first(first), 0, pin, check);
    checkOutside(buffer.subspan(end), end, pin, check);
    const std::span<const float> block = buffer.subspan(first, end - first);
    for (std::size_t offset = 0; offset < block.size(); offset += Stretch) {
        const std::span<const float> stretch =
            block.subspan(offset, std::min(Stretch, block.size() - offset));
        if (holdsOtherThanNumbers(stretch)) {
            classify(stretch, first + offset, pin, check);
        }
    }
}

void checkInput(std::span<const float> before, std::span<const float> after, BlockCheck& check,
                int32_t pin) {
    const std::size_t size = std::min(before.size(), after.size());
    if (size == 0) {
        return;
    }
    // Nearly always the same: one comparison of the whole buffer says so.
    if (std::memcmp(before.data(), after.data(), size * sizeof(float)) == 0) {
        return;
    }
    for (std::size_t index = 0; index < size; ++index) {
        const uint32_t was = bitsOf(before[index]);
        const uint32_t is = bitsOf(after[index]);
        if (was != is) {
            ++check.inputsChanged;
            check.note(SampleFaultKind::InputChanged, pin, static_cast<int64_t>(index), was, is);
        }
    }
}

}  // namespace kx::host
