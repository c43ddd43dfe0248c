#pragma once

#include <cstdint>

// The clock's pins, numbered as the host sees them: the pin table, the clock's code and the
// tests all name them here.
namespace bpm_clock::Pin {
inline constexpr int32_t PulseOut = 0;
inline constexpr int32_t TempoOut = 1;
inline constexpr int32_t TransportRun = 2;
inline constexpr int32_t PulseDivide = 3;
inline constexpr int32_t Count = 4;
}  // namespace bpm_clock::Pin
