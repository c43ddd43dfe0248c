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
// A single run (Pulse Out between ticks) takes the string store from a shorter length: its
// vector loop pays its exit at a length that changes from run to run, which the string
// store does not. Measured with the clock at divide 24, where runs are about 459 long:
// string stores from 256 beat those from 64, 128, 512, 1024 and 2048.
inline constexpr int32_t OneRunStringStoresFrom = 256;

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

// Sixteen values from `at`, in unaligned vector stores.
inline void storeSixteen(float* at, __m128 values) noexcept {
    _mm_storeu_ps(at, values);
    _mm_storeu_ps(at + 4, values);
    _mm_storeu_ps(at + 8, values);
    _mm_storeu_ps(at + 12, values);
}

// A single run of 32 or more in a buffer of 4-byte alignment: the string store over the
// whole cache lines inside the run, and the first and last sixteen values in vector stores,
// overlapping it. A run starts wherever a tick fell, and the string store starts slower from
// an address inside a line: with Pulse Out in three runs a block (divide 24), this way took
// about 3 % off the clock's call.
inline void fillByLineStringStores(float* out, int32_t count, float value) noexcept {
    constexpr uintptr_t LineBytes = 64;
    const __m128 values = _mm_set1_ps(value);
    float* const end = out + count;
    storeSixteen(out, values);
    storeSixteen(end - 16, values);
    auto* const first = reinterpret_cast<float*>(
        (reinterpret_cast<uintptr_t>(out) + LineBytes - 1) & ~(LineBytes - 1));
    auto* const last =
        reinterpret_cast<float*>(reinterpret_cast<uintptr_t>(end) & ~(LineBytes - 1));
    fillByStringStores(first, static_cast<int32_t>(last - first), value);
}

// A run of 16 or more (below the string stores) in vector stores, with one loop whose exit
// depends on the length: the first and last four unaligned, and between them 16-byte aligned
// stores from the first boundary after out, the last three of them placed back from the end
// boundary without a test, overlapping what the loop wrote. Only for a buffer of 4-byte
// alignment, so that an aligned store still covers whole values.
inline void fillAlignedVectors(float* out, int32_t count, float value) noexcept {
    constexpr uintptr_t VectorBytes = 16;
    const __m128 values = _mm_set1_ps(value);
    float* const end = out + count;
    _mm_storeu_ps(out, values);
    auto* p = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(out) + VectorBytes) &
                                       ~(VectorBytes - 1));
    auto* const last =
        reinterpret_cast<float*>(reinterpret_cast<uintptr_t>(end) & ~(VectorBytes - 1));
    for (; p + 16 <= last; p += 16) {
        _mm_store_ps(p, values);
        _mm_store_ps(p + 4, values);
        _mm_store_ps(p + 8, values);
        _mm_store_ps(p + 12, values);
    }
    // Fewer than 16 values are left before last; from 16 on, last - 12 lies after out.
    _mm_store_ps(last - 12, values);
    _mm_store_ps(last - 8, values);
    _mm_store_ps(last - 4, values);
    _mm_storeu_ps(end - 4, values);
}

// The same without alignment: unaligned stores, the last sixteen placed back from the end.
inline void fillUnalignedVectors(float* out, int32_t count, float value) noexcept {
    const __m128 values = _mm_set1_ps(value);
    for (int32_t i = 0; i + 16 <= count; i += 16) {
        storeSixteen(out + i, values);
    }
    storeSixteen(out + count - 16, values);
}

// One run in one buffer (count 0 or more), and the same run length in two.
inline void fillOne(float* out, int32_t count, float value) noexcept {
    constexpr int32_t VectorFloats = 4;
    if (count >= OneRunStringStoresFrom) {
        if ((reinterpret_cast<uintptr_t>(out) & (sizeof(float) - 1)) == 0) {
            fillByLineStringStores(out, count, value);
        } else {
            fillByStringStores(out, count, value);
        }
        return;
    }
    if (count >= 4 * VectorFloats) {
        if ((reinterpret_cast<uintptr_t>(out) & (sizeof(float) - 1)) == 0) {
            fillAlignedVectors(out, count, value);
        } else {
            fillUnalignedVectors(out, count, value);
        }
        return;
    }
    if (count < VectorFloats) {
        for (int32_t i = 0; i < count; ++i) {
            out[i] = value;
        }
        return;
    }
    // 4 to 15: the first and last eight, or four, overlapping.
    const __m128 values = _mm_set1_ps(value);
    _mm_storeu_ps(out, values);
    _mm_storeu_ps(out + count - VectorFloats, values);
    if (count > 2 * VectorFloats) {
        _mm_storeu_ps(out + VectorFloats, values);
        _mm_storeu_ps(out + count - 2 * VectorFloats, values);
    }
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
