#include "bench/floor_fill.h"

namespace kx::bench {
namespace {

void fill(float* out, int32_t count, float value) noexcept {
    for (int32_t i = 0; i < count; ++i) {
        out[i] = value;
    }
}

}  // namespace

void fillThreeLoops(float* first, float* second, float* third, int32_t count, float firstValue,
                    float secondValue, float thirdValue) noexcept {
    fill(first, count, firstValue);
    fill(second, count, secondValue);
    fill(third, count, thirdValue);
}

void fillOneLoop(float* first, float* second, float* third, int32_t count, float firstValue,
                 float secondValue, float thirdValue) noexcept {
    for (int32_t i = 0; i < count; ++i) {
        first[i] = firstValue;
        second[i] = secondValue;
        third[i] = thirdValue;
    }
}

}  // namespace kx::bench
