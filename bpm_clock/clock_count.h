#pragma once

namespace bpm_clock {

// One sample of the countdown: it falls by one, formed in double and rounded to single.
inline float countDown(float countdown) noexcept {
    return static_cast<float>(static_cast<double>(countdown) - 1.0);
}

// A sample whose countdown came to 0 or below is a tick.
inline bool isTick(float countdown) noexcept { return countdown <= 0.0f; }

// From a countdown c with 1 <= c <= 2^24 every step c - 1, c - 2, ... down to the tick is
// exact in single precision, so the tick falls ceil(c) samples on and the countdown there
// is c - ceil(c). Outside that range (and for a countdown that is not a number) the
// samples are counted one by one.
inline constexpr float LongestPlainCount = 16777216.0f;

inline bool countsPlainly(float countdown) noexcept {
    return countdown >= 1.0f && countdown <= LongestPlainCount;
}

}  // namespace bpm_clock
