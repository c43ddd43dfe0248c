#pragma once

#include <cstdint>

namespace kx::bench {

// The physical floor of the clock's job: the three output buffers of one block filled with
// constant values, as fast as plain code fills them, in the two forms a compiler vectorises:
// one loop per buffer, and one loop storing into all three. Compiled with the plug-in's flags
// in a file of their own, so that the compiler cannot fold them into the benchmark's loop.
void fillThreeLoops(float* first, float* second, float* third, int32_t count, float firstValue,
                    float secondValue, float thirdValue) noexcept;
void fillOneLoop(float* first, float* second, float* third, int32_t count, float firstValue,
                 float secondValue, float thirdValue) noexcept;

}  // namespace kx::bench
