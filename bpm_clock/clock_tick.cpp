// The clock's work at a tick. Every stored value (the members, the half period and each
// single(...) below) is an IEEE single; products, quotients, sums and differences are formed
// in double from their operands and rounded to single only where written. This rounding
// decides on which sample an edge falls, so the code spells out every conversion.
#include <bit>
#include <cmath>
#include <cstring>

#include "bpm_clock/bpm_clock.h"
#include "bpm_clock/clock_count.h"
#include "common/time_info.h"
#include "single_part/interface_codes.h"

namespace bpm_clock {
namespace {

namespace ModuleService = kx::ModuleService;
using kx::TimeInfo;
namespace TimeInfoFlags = kx::TimeInfoFlags;
using kx::TimeInfoRequest;

float single(double value) { return static_cast<float>(value); }

constexpr double SecondsPerMinute = 60.0;
constexpr float HalfPulse = 0.5f;           // half period = 0.5 / pulse rate; overshoot factor
constexpr double RisingEdgePosition = 0.5;  // the clock's pulse position gains it while low
constexpr double WrapLimit = 0.5;           // the error is taken the shorter way round
constexpr double WrapStep = 1.0;
constexpr float CorrectionGain = 0.8f;
constexpr float TempoScale = 0.1f;
constexpr float TransportPlaying = 1.0f;
constexpr float TransportStopped = 0.0f;

// Before the host has given a usable record, the clock counts at this tempo.
constexpr double FallbackTempo = 120.0;
constexpr float FallbackSampleRate = 44100.0f;

// The longest half period the countdown can count. After a reload and the largest correction
// (an error of -0.5 lengthens by 0.4 of the half period) the countdown holds up to 1.4 half
// periods; at or below 2^24 every value a float takes there still steps down by exactly one,
// above it one step may take two or none. 11983726 is the largest h for which
// single(single(h x 0.5 x 0.8) + h) stays at 2^24 or below.
constexpr float LongestHalfPeriod = 11983726.0f;

bool isUsable(float halfPeriod) { return halfPeriod > 0.0f && halfPeriod <= LongestHalfPeriod; }

float halfPeriodFor(double tempo, float sampleRate, int16_t divide) {
    const double perMinute = static_cast<double>(sampleRate) * SecondsPerMinute;
    const float pulseRate = single(static_cast<double>(divide) * tempo / perMinute);
    return single(static_cast<double>(HalfPulse) / static_cast<double>(pulseRate));
}

// floor(position) for a finite position. A positive one below 2^31 (a host's beat for about
// 40 years at 100 beats per minute) takes the integer conversion, exact there and shorter
// than the rounding the compiler expands floor to.
double wholeBeats(double position) {
    constexpr double IntegerLimit = 2147483648.0;
    if (position > 0.0 && position < IntegerLimit) {
        return static_cast<double>(static_cast<int32_t>(position));
    }
    return std::floor(position);
}

// What Tempo Out shows for the host's tempo.
float tempoOutFor(double tempo) {
    const float value =
        single(static_cast<double>(single(tempo)) * static_cast<double>(TempoScale));
    // A tempo this close to 0 would put a subnormal value on every sample of Tempo Out,
    // which slows every module that reads it; it shows as the 0 it practically is.
    return std::fpclassify(value) == FP_SUBNORMAL ? 0.0f : value;
}

// The host's record is read as far as the interface gives it: two doubles and the flags
// byte. The record's size is the host's; the byte after the flags may not be readable. Each
// field is read where it is used, as a value of its own.
double recordDouble(const void* record, std::size_t offset) {
    double value = 0.0;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

// A double of the record as its bits, for comparing without a floating-point load.
uint64_t recordBits(const void* record, std::size_t offset) {
    uint64_t bits = 0;
    std::memcpy(&bits, static_cast<const unsigned char*>(record) + offset, sizeof bits);
    return bits;
}

bool recordSaysPlaying(const void* record) {
    const auto* bytes = static_cast<const unsigned char*>(record);
    return (bytes[offsetof(TimeInfo, flags)] & TimeInfoFlags::TransportPlaying) != 0;
}

}  // namespace

// Measures where in the beat the clock stands against the host at this tick and moves the
// coming edge by 0.8 of the error, in half periods: a positive error (the host ahead)
// shortens the coming half period, a negative one lengthens it. Inline in the one tick that
// asks, so that the record's position reaches it in a register.
[[gnu::always_inline]] inline void BpmClock::correctPhase(double beatPosition, const Pace& pace,
                                                          int32_t tick) noexcept {
    const double hostPosition = beatPosition + static_cast<double>(tick) * pace.beatsPerSample;
    if (!std::isfinite(hostPosition)) {
        return;  // no position to lock to; the pulses run on as they stand
    }
    float position = static_cast<float>(pulseCount_);
    if (pulseLevel_ == PulseLow) {
        position = single(static_cast<double>(position) + RisingEdgePosition);
    }
    // countdown is 0 or below here: the tick lies that many samples behind the boundary. The
    // term is countdown x 0.5 / halfPeriod; halving is exact in double, so it is the quotient
    // of countdown by twice the half period, one multiplication shorter.
    position = single(static_cast<double>(position) -
                      static_cast<double>(countdown_) / pace.twoHalfPeriods);
    const float expected = single(static_cast<double>(position) /
                                  static_cast<double>(static_cast<float>(usableDivide_)));
    const float fraction = single(hostPosition - wholeBeats(hostPosition));
    const float error = single(static_cast<double>(fraction) - static_cast<double>(expected));

    float wrapped = error;
    if (static_cast<double>(error) < -WrapLimit) {
        wrapped = single(static_cast<double>(error) + WrapStep);
    }
    if (static_cast<double>(wrapped) > WrapLimit) {
        wrapped = single(static_cast<double>(wrapped) - WrapStep);
    }
    // halfPeriod x wrapped x gain: the product of two singles is exact in double, so either
    // pair taken first leaves one rounding, of the same product.
    const float corrected = single(static_cast<double>(countdown_) -
                                   pace.correctionPerError * static_cast<double>(wrapped));
    // A half period far below one sample makes the overshoot term overflow single precision;
    // such a tick corrects nothing, so that the clock's state stays finite.
    if (!std::isfinite(wrapped) || !std::isfinite(corrected)) {
        return;
    }
    phaseError_ = wrapped;
    countdown_ = corrected;
}

// The first tick of a call, and every further one until the host answers: reduces the pulse
// counter, asks the host, and takes from its record what it can give. The transport and the
// tempo it states are always taken (Tempo Out only as a finite value, a subnormal one as 0);
// the half period and the phase correction only when the tempo gives a half period the
// countdown can count, otherwise the pulses keep the last usable pace. False when the host
// gave no record.
bool BpmClock::takeHostTime(int32_t tick, float& halfPeriod) noexcept {
    if (pulseDivide_ > 0) {
        usableDivide_ = pulseDivide_;  // a divide of 0 or below never reaches the division
    }
    if (pulseCount_ < 0 || pulseCount_ >= usableDivide_) {
        pulseCount_ %= usableDivide_;  // a counter already in range (the common case) needs none
    }

    const auto* record = reinterpret_cast<const void*>(
        static_cast<intptr_t>(callHost(ModuleService::TimeInfo, 0, TimeInfoRequest)));
    if (record == nullptr) {
        return false;
    }
    const Pace& pace = paceFor(recordBits(record, offsetof(TimeInfo, tempo)), sampleRate());
    const float candidate = pace.halfPeriod;
    const bool usable = isUsable(candidate);
    if (usable) {
        usableHalfPeriod_ = candidate;
    }
    halfPeriod = usable ? candidate : fallbackHalfPeriod();

    float newTransport = TransportStopped;
    if (recordSaysPlaying(record)) {
        newTransport = TransportPlaying;
        if (usable) {
            correctPhase(recordDouble(record, offsetof(TimeInfo, beatPosition)), pace, tick);
        }
    }
    const float newTempo = pace.tempoOut;
    if (std::isfinite(newTempo) && newTempo != tempoValue_) {
        tempoValue_ = newTempo;
        announce(Pin::TempoOut);
    }
    if (newTransport != transportValue_) {
        transportValue_ = newTransport;
        announce(Pin::TransportRun);
    }
    return true;
}

// The half period, Tempo Out's value and the beats per sample for the host's tempo at the
// sample rate and the usable divide: worked out again only when one of them changed since the
// last tick that asked (compared by their bits, so that a changed sign or a NaN counts as a
// change). The host's tempo seldom changes, and these divisions are most of a tick's work.
const BpmClock::Pace& BpmClock::paceFor(uint64_t tempoBits, float sampleRate) noexcept {
    const auto rateBits = std::bit_cast<uint32_t>(sampleRate);
    if (!pace_.known || pace_.tempoBits != tempoBits || pace_.rateBits != rateBits ||
        pace_.divide != usableDivide_) {
        const auto tempo = std::bit_cast<double>(tempoBits);
        const double perMinute = static_cast<double>(sampleRate) * SecondsPerMinute;
        const float halfPeriod = halfPeriodFor(tempo, sampleRate, usableDivide_);
        pace_ = Pace{tempoBits,
                     rateBits,
                     usableDivide_,
                     true,
                     halfPeriod,
                     tempoOutFor(tempo),
                     tempo / perMinute,
                     static_cast<double>(halfPeriod) / static_cast<double>(HalfPulse),
                     static_cast<double>(halfPeriod) * static_cast<double>(CorrectionGain)};
    }
    return pace_;
}

// What a tick without a usable record adds to the countdown: the last usable half period,
// or before any the one of 120 beats per minute, so that the pulses keep a sane pace.
float BpmClock::fallbackHalfPeriod() const noexcept {
    if (usableHalfPeriod_ > 0.0f) {
        return usableHalfPeriod_;
    }
    const float atRate = halfPeriodFor(FallbackTempo, sampleRate(), usableDivide_);
    return isUsable(atRate) ? atRate
                            : halfPeriodFor(FallbackTempo, FallbackSampleRate, usableDivide_);
}

}  // namespace bpm_clock
