#pragma once

#include <cstdint>

namespace bpm_clock {

// One sample of the countdown: it falls by one, formed in double and rounded to single.
inline float countDown(float countdown) noexcept {
    return static_cast<float>(static_cast<double>(countdown) - 1.0);
}

// A sample whose countdown came to 0 or below is a tick.
inline bool isTick(float countdown) noexcept { return countdown <= 0.0f; }

// Pulse Out's two levels. At a tick it falls from high and rises from low.
inline constexpr float PulseHigh = 0.5f;
inline constexpr float PulseLow = 0.0f;

// A tick once its half period is known: the countdown reloaded with it (the sum formed in
// double, rounded to single), a rising edge counted, and Pulse Out's level flipped.
inline void passTick(float& countdown, float& level, int32_t& pulseCount,
                     float halfPeriod) noexcept {
    countdown =
        static_cast<float>(static_cast<double>(countdown) + static_cast<double>(halfPeriod));
    if (level == PulseLow) {
        ++pulseCount;
        level = PulseHigh;
    } else {
        level = PulseLow;
    }
}

// From a countdown c with 1 <= c <= 2^24 every step c - 1, c - 2, ... down to the tick is
// exact in single precision, so the tick falls ceil(c) samples on and the countdown there
// is c - ceil(c). Outside that range (and for a countdown that is not a number) the
// samples are counted one by one.
inline constexpr float LongestPlainCount = 16777216.0f;

inline bool countsPlainly(float countdown) noexcept {
    return countdown >= 1.0f && countdown <= LongestPlainCount;
}

}  // namespace bpm_clock
