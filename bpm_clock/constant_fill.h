#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>

namespace bpm_clock {

// Writes constant runs, out[0] to out[count - 1] of each buffer, the way
// that measured fastest for the length against the other ways (bench/floor_fill_ways.cpp):
// the processor's string store, buffer by buffer, for long runs; below that one loop of
// vector stores into all three, which pays the loop once; plain stores for the last few.
// Every way writes the values' bits unchanged, at any alignment of the buffers.
inline constexpr int32_t StringStoresFrom = 512;

// The string store, whose microcode writes whole lines for long runs.
// The pointer is written through by the instruction, which the static checks cannot see.
// NOLINTNEXTLINE(readability-non-const-parameter)
inline void fillByStringStores(float* out, int32_t count, float value) noexcept {
    auto words = static_cast<uint32_t>(count);
    asm volatile("rep stosl"
                 : "+D"(out), "+c"(words)
                 : "a"(std::bit_cast<uint32_t>(value))
                 : "memory");
}

// One run in one buffer (count 0 or more), and the same run length in two.
inline void fillOne(float* out, int32_t count, float value) noexcept {
    constexpr int32_t VectorFloats = 4;
    if (count >= StringStoresFrom) {
        fillByStringStores(out, count, value);
        return;
    }
    if (count < VectorFloats) {
        for (int32_t i = 0; i < count; ++i) {
            out[i] = value;
        }
        return;
    }
    // Four stores a round, so that the loop's own count does not hold the stores back.
    constexpr int32_t RoundFloats = 4 * VectorFloats;
    const __m128 values = _mm_set1_ps(value);
    int32_t i = 0;
    for (; i + RoundFloats <= count; i += RoundFloats) {
        _mm_storeu_ps(out + i, values);
        _mm_storeu_ps(out + i + VectorFloats, values);
        _mm_storeu_ps(out + i + 2 * VectorFloats, values);
        _mm_storeu_ps(out + i + 3 * VectorFloats, values);
    }
    for (; i + VectorFloats <= count; i += VectorFloats) {
        _mm_storeu_ps(out + i, values);
    }
    _mm_storeu_ps(out + count - VectorFloats, values);  // the tail, overlapping: one value
}

inline void fillTwo(float* first, float* second, int32_t count, float firstValue,
                    float secondValue) noexcept {
    fillOne(first, count, firstValue);
    fillOne(second, count, secondValue);
}

inline void fillThree(float* first, float* second, float* third, int32_t count, float firstValue,
                      float secondValue, float thirdValue) noexcept {
    constexpr int32_t VectorFloats = 4;
    if (count >= StringStoresFrom) {
        fillByStringStores(first, count, firstValue);
        fillByStringStores(second, count, secondValue);
        fillByStringStores(third, count, thirdValue);
        return;
    }
    if (count < VectorFloats) {
        for (int32_t i = 0; i < count; ++i) {
            first[i] = firstValue;
            second[i] = secondValue;
            third[i] = thirdValue;
        }
        return;
    }
    const __m128 firsts = _mm_set1_ps(firstValue);
    const __m128 seconds = _mm_set1_ps(secondValue);
    const __m128 thirds = _mm_set1_ps(thirdValue);
    for (int32_t i = 0; i + VectorFloats <= count; i += VectorFloats) {
        _mm_storeu_ps(first + i, firsts);
        _mm_storeu_ps(second + i, seconds);
        _mm_storeu_ps(third + i, thirds);
    }
    // The last four again, overlapping what the loop wrote: the run is one value throughout.
    const int32_t last = count - VectorFloats;
    _mm_storeu_ps(first + last, firsts);
    _mm_storeu_ps(second + last, seconds);
    _mm_storeu_ps(third + last, thirds);
}

}  // namespace bpm_clock
