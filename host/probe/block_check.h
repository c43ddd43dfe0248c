#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kx::host {

// The value a checked block's output buffers hold beforehand: a quiet NaN with a payload of
// its own, so that a NaN the module writes is told apart from a sample it left alone.
inline constexpr uint32_t MarkedNan = 0x7FC5A5A5U;

// How many samples after the block a checked block's buffers keep, filled with the mark, so
// that a write past the block shows.
inline constexpr int32_t GuardSamples = 64;

// The kinds of fault a block's check counts, in the order a failure names them.
enum class SampleFaultKind : int32_t {
    Unwritten,
    WrittenOutside,
    Nan,
    Infinity,
    Subnormal,
    InputChanged,
};
inline constexpr std::size_t SampleFaultKinds = 6;

// One sample that broke a rule: where it stands and what it held before and after the call.
struct SampleFault {
    int32_t pin = -1;
    int64_t sample = -1;  // the index in the pin's buffer; -1 while none of the kind was found
    uint32_t before = 0;
    uint32_t after = 0;
};

// What a module left in its buffers after one block, over all its pins.
struct BlockCheck {
    int64_t unwritten = 0;       // samples inside the block that still hold the mark
    int64_t writtenOutside = 0;  // samples of an output outside [start, start + count) that lost it
    int64_t nans = 0;            // NaN written inside the block
    int64_t infinities = 0;
    int64_t subnormals = 0;
    int64_t inputsChanged = 0;  // samples of an input buffer, anywhere in it, that the call changed
    // The first sample of each kind, in the order of SampleFaultKind.
    SampleFault first[SampleFaultKinds] = {};

    bool clean() const noexcept {
        return unwritten == 0 && writtenOutside == 0 && nans == 0 && infinities == 0 &&
               subnormals == 0 && inputsChanged == 0;
    }
    int64_t count(SampleFaultKind kind) const noexcept;
    // Keeps the first sample of a kind: later ones only add to the count.
    void note(SampleFaultKind kind, int32_t pin, int64_t sample, uint32_t before,
              uint32_t after) noexcept;
    // The same check with only the faults of a module that is not open yet: what it wrote
    // where it may not write at any time.
    BlockCheck outsideWritesOnly() const noexcept;
    // The same check with subnormals let through.
    BlockCheck withoutSubnormals() const noexcept;
    BlockCheck& operator+=(const BlockCheck& other) noexcept;
};

// Adds to `check` what one output buffer holds after a block at [start, start + count); the
// faults are told as `pin`'s.
void checkOutput(std::span<const float> buffer, int32_t start, int32_t count, BlockCheck& check,
                 int32_t pin = -1);

// Adds to `check` every sample of an input buffer that differs, bit for bit, from what it held
// before the call.
void checkInput(std::span<const float> before, std::span<const float> after, BlockCheck& check,
                int32_t pin = -1);

}  // namespace kx::host
