#pragma once

#include <cstdint>

namespace kx::bench {

// The physical floor of the clock's job: the three output buffers of one block filled with
// constant values. Each way of doing the same stores is compiled with the plug-in's flags
// at -O2 and at -O3, in files of their own, so that the compiler cannot fold them into the
// benchmark's loop; the benchmarks take the fastest of them all, measured in the same run.
using FillThree = void (*)(float* first, float* second, float* third, int32_t count,
                           float firstValue, float secondValue, float thirdValue) noexcept;

struct FloorFill {
    const char* name;
    FillThree fill;
};

// The ways, at one level each: plain loops (one per buffer, and one for all three), one
// loop over pointers declared not to alias, aligned SSE2 stores, and the string store.
inline constexpr int32_t WaysPerLevel = 5;
extern const FloorFill FloorFillsAtO2[WaysPerLevel];
extern const FloorFill FloorFillsAtO3[WaysPerLevel];

}  // namespace kx::bench
