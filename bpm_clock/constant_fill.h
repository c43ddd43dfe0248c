#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>

namespace bpm_clock {

// Writes `value` into out[0] to out[count - 1] (count > 0) the fastest way this machine
// knows for the length, as measured against the other ways (bench/floor_fill.cpp): string
// stores for long runs, aligned vector stores for medium ones, plain stores for short ones.
// Every way writes the value's bits unchanged.
inline constexpr int32_t StringStoresFrom = 512;
inline constexpr int32_t VectorStoresFrom = 16;

// The processor's string store: its microcode writes whole lines for long runs.
inline void fillByStringStores(float* out, int32_t count, float value) noexcept {
    auto words = static_cast<uint32_t>(count);
    asm volatile("rep stosl"
                 : "+D"(out), "+c"(words)
                 : "a"(std::bit_cast<uint32_t>(value))
                 : "memory");
}

// Single stores up to the next 16-byte boundary (a buffer whose floats are not 4-byte
// aligned never reaches one and is written float by float), then four vector stores at a
// time, then what is left.
inline void fillByVectorStores(float* out, int32_t count, float value) noexcept {
    constexpr uintptr_t VectorBytes = 16;
    int32_t i = 0;
    while (i < count && (reinterpret_cast<uintptr_t>(out + i) & (VectorBytes - 1)) != 0) {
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

inline void fillConstant(float* out, int32_t count, float value) noexcept {
    if (count >= StringStoresFrom) {
        fillByStringStores(out, count, value);
    } else if (count >= VectorStoresFrom) {
        fillByVectorStores(out, count, value);
    } else {
        for (int32_t i = 0; i < count; ++i) {
            out[i] = value;
        }
    }
}

}  // namespace bpm_clock
