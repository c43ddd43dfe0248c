#pragma once

#include <cstdint>
#include <span>

namespace kx::host {

// The value a checked block's output buffers hold beforehand: a quiet NaN with a payload of
// its own, so that a NaN the module writes is told apart from a sample it left alone.
inline constexpr uint32_t MarkedNan = 0x7FC5A5A5U;

// How many samples after the block a checked block's buffers keep, filled with the mark, so
// that a write past the block shows.
inline constexpr int32_t GuardSamples = 64;

// What a module left in its output buffers after one block, over all its outputs.
struct BlockCheck {
    int64_t unwritten = 0;       // samples inside the block that still hold the mark
    int64_t writtenOutside = 0;  // samples outside [start, start + count) that lost it
    int64_t nans = 0;            // NaN written inside the block
    int64_t infinities = 0;
    int64_t subnormals = 0;

    bool clean() const noexcept {
        return unwritten == 0 && writtenOutside == 0 && nans == 0 && infinities == 0 &&
               subnormals == 0;
    }
    BlockCheck& operator+=(const BlockCheck& other) noexcept;
};

// Adds to `check` what one output buffer holds after a block at [start, start + count).
void checkOutput(std::span<const float> buffer, int32_t start, int32_t count, BlockCheck& check);

}  // namespace kx::host
