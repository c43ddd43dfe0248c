#pragma once

#include <cstdint>

#include "bpm_clock/clock_count.h"
#include "bpm_clock/clock_pins.h"
#include "single_part/module_base.h"

namespace bpm_clock {

// A tempo clock. It follows the host's transport and produces, sample by sample, a pulse
// train of `pulseDivide` pulses per beat (0 and 0.5), the tempo times 0.1, and 1 while the
// transport plays. While it plays, the pulses are pulled softly into phase with the beat.
class BpmClock : public kx::ModuleBase {
public:
    explicit BpmClock(kx::HostCallback hostCallback) noexcept;
    ~BpmClock() override = default;

    // Builds the pins, then announces Pulse Out as changing all the time. Tempo Out and
    // Transport Run are announced by generate whenever their values change.
    void open() noexcept override;
    bool getModuleProperties(kx::ModuleProperties& properties) noexcept override;
    bool getPinDescriptor(int32_t index, kx::PinDescriptor& descriptor) noexcept override;

    // The clock's process operation: writes buffer indexes start to start + count - 1 of
    // all three outputs. Asks the host for its time information at most once per call, at
    // the call's first tick; allocates nothing. Between ticks it writes runs of constant
    // values, with its state in locals.
    void generate(int32_t start, int32_t count) noexcept;

protected:
    // What one call of the generator knows of the host: whether it gave a record in this
    // call, and the half period the countdown is reloaded with from then on.
    struct CallTime {
        bool haveHostTime = false;
        float halfPeriod = 0.0f;
    };

    // A sample at which the countdown came to 0 or below: asks the host if this call has no
    // record yet, reloads the countdown and toggles Pulse Out. Works on the members, which
    // a derived clock may read and drive sample by sample with it.
    void tick(int32_t sample, CallTime& call) noexcept;

    float* pulseOut_ = nullptr;
    float* tempoOut_ = nullptr;
    float* transportRun_ = nullptr;
    float phaseError_ = 0.0f;
    float pulseLevel_ = 0.0f;
    float tempoValue_ = 0.0f;
    float transportValue_ = 0.0f;
    float countdown_ = 1.0f;  // the first processed sample is a tick: Pulse Out rises there
    int32_t pulseCount_ = 0;
    int16_t pulseDivide_ = 4;  // written by the pin machinery; 4 until the host says otherwise

    // What the clock falls back on when the host's values give no usable half period.
    int16_t usableDivide_ = 4;
    float usableHalfPeriod_ = 0.0f;  // 0 until the host has given a usable record

private:
    // generate's work for a call with a tick in it (or a countdown the plain count cannot
    // take): runs up to each tick, and the tick's sample by the per-sample rule.
    [[gnu::noinline]] void generateAcrossTicks(int32_t start, int32_t count) noexcept;
    // What the host's tempo comes to at a sample rate and divide, kept for the next tick.
    struct Pace {
        uint64_t tempoBits;
        uint32_t rateBits;
        int16_t divide;
        bool known;
        float halfPeriod;
        float tempoOut;
        double beatsPerSample;
        // For the phase correction, both exact in double: twice the half period, and the half
        // period times the correction's gain.
        double twoHalfPeriods;
        double correctionPerError;
    };

    bool takeHostTime(int32_t tick, float& halfPeriod) noexcept;
    const Pace& paceFor(uint64_t tempoBits, float sampleRate) noexcept;
    void correctPhase(double beatPosition, const Pace& pace, int32_t tick) noexcept;
    float fallbackHalfPeriod() const noexcept;
    void announce(int32_t pinIndex) noexcept;

    Pace pace_{};
};

// Inline, so that the generator's first tick in a call goes straight to the host's request.
inline void BpmClock::tick(int32_t sample, CallTime& call) noexcept {
    if (!call.haveHostTime) {
        call.haveHostTime = takeHostTime(sample, call.halfPeriod);
    }
    const float reload = call.haveHostTime ? call.halfPeriod : fallbackHalfPeriod();
    passTick(countdown_, pulseLevel_, pulseCount_, reload);
}

}  // namespace bpm_clock
