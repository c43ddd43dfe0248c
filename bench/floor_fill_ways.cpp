// The ways of filling three buffers, compiled once per optimisation level: KX_FLOOR_TABLE
// names the level's table and KX_FLOOR_LEVEL its suffix ("O2" or "O3").
#include <emmintrin.h>

#include <bit>
#include <cstdint>

#include "bench/floor_fill.h"

namespace kx::bench {
namespace {

void plainLoop(float* out, int32_t count, float value) noexcept {
    for (int32_t i = 0; i < count; ++i) {
        out[i] = value;
    }
}

void vectorStores(float* out, int32_t count, float value) noexcept {
    int32_t i = 0;
    while (i < count && (reinterpret_cast<uintptr_t>(out + i) & 15u) != 0) {
        out[i++] = value;
    }
    const __m128 values = _mm_set1_ps(value);
    for (; i + 16 <= count; i += 16) {
        _mm_store_ps(out + i, values);
        _mm_store_ps(out + i + 4, values);
        _mm_store_ps(out + i + 8, values);
        _mm_store_ps(out + i + 12, values);
    }
    for (; i + 4 <= count; i += 4) {
        _mm_store_ps(out + i, values);
    }
    for (; i < count; ++i) {
        out[i] = value;
    }
}

void stringStores(float* out, int32_t count, float value) noexcept {
    auto words = static_cast<uint32_t>(count);
    asm volatile("rep stosl"
                 : "+D"(out), "+c"(words)
                 : "a"(std::bit_cast<uint32_t>(value))
                 : "memory");
}

void plainThreeLoops(float* first, float* second, float* third, int32_t count, float firstValue,
                     float secondValue, float thirdValue) noexcept {
    plainLoop(first, count, firstValue);
    plainLoop(second, count, secondValue);
    plainLoop(third, count, thirdValue);
}

void plainOneLoop(float* first, float* second, float* third, int32_t count, float firstValue,
                  float secondValue, float thirdValue) noexcept {
    for (int32_t i = 0; i < count; ++i) {
        first[i] = firstValue;
        second[i] = secondValue;
        third[i] = thirdValue;
    }
}

void restrictOneLoop(float* __restrict first, float* __restrict second, float* __restrict third,
                     int32_t count, float firstValue, float secondValue,
                     float thirdValue) noexcept {
    for (int32_t i = 0; i < count; ++i) {
        first[i] = firstValue;
        second[i] = secondValue;
        third[i] = thirdValue;
    }
}

void sse2Stores(float* first, float* second, float* third, int32_t count, float firstValue,
                float secondValue, float thirdValue) noexcept {
    vectorStores(first, count, firstValue);
    vectorStores(second, count, secondValue);
    vectorStores(third, count, thirdValue);
}

void repStos(float* first, float* second, float* third, int32_t count, float firstValue,
             float secondValue, float thirdValue) noexcept {
    if (count <= 0) {
        return;
    }
    stringStores(first, count, firstValue);
    stringStores(second, count, secondValue);
    stringStores(third, count, thirdValue);
}

}  // namespace

const FloorFill KX_FLOOR_TABLE[WaysPerLevel] = {
    {"plain-three-loops-" KX_FLOOR_LEVEL, &plainThreeLoops},
    {"plain-one-loop-" KX_FLOOR_LEVEL, &plainOneLoop},
    {"restrict-one-loop-" KX_FLOOR_LEVEL, &restrictOneLoop},
    {"sse2-stores-" KX_FLOOR_LEVEL, &sse2Stores},
    {"rep-stos-" KX_FLOOR_LEVEL, &repStos},
};

}  // namespace kx::bench
