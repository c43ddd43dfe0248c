#pragma once

#include <cstdint>

#include "single_part/module_base.h"

namespace kx {

// A tempo clock. It follows the host's transport and produces, sample by sample, a pulse
// train of `pulseDivide` pulses per beat (0 and 0.5), the tempo times 0.1, and 1 while the
// transport plays. While it plays, the pulses are pulled softly into phase with the beat.
class BpmClock final : public ModuleBase {
public:
    explicit BpmClock(HostCallback hostCallback) noexcept;
    ~BpmClock() override = default;

    // Builds the pins, then announces Pulse Out as changing all the time. Tempo Out and
    // Transport Run are announced by generate whenever their values change.
    void open() noexcept override;
    bool getModuleProperties(ModuleProperties& properties) noexcept override;
    bool getPinDescriptor(int32_t index, PinDescriptor& descriptor) noexcept override;

    // The clock's process operation: writes buffer indexes start to start + count - 1 of
    // all three outputs. Asks the host for its time information at most once per call, at
    // the call's first tick; allocates nothing. Between ticks it writes runs of constant
    // values, with its state in locals.
    virtual void generate(int32_t start, int32_t count) noexcept;

    // The same work sample by sample with the state in the members: the reference that
    // generate is held to, value for value and call for call. Built into the tests and the
    // benchmarks only; the plug-in never binds it.
    void generatePerSample(int32_t start, int32_t count) noexcept;

    // The members the generator keeps from call to call.
    struct State {
        float phaseError;
        float pulseLevel;
        float tempoValue;
        float transportValue;
        float countdown;
        int32_t pulseCount;
        int16_t pulseDivide;
        int16_t usableDivide;
        float usableHalfPeriod;
    };
    State state() const noexcept {
        return {phaseError, pulseLevel,  tempoValue,   transportValue,  countdown,
                pulseCount, pulseDivide, usableDivide, usableHalfPeriod};
    }

private:
    // What one call of the generator knows of the host: whether it gave a record in this
    // call, and the half period the countdown is reloaded with from then on.
    struct CallTime {
        bool haveHostTime = false;
        float halfPeriod = 0.0f;
    };

    // The host's record as far as one tick needs it.
    struct HostTime {
        double beatPosition;
        double tempo;
        bool playing;
    };

    // A sample at which the countdown came to 0 or below: asks the host if this call has no
    // record yet, reloads the countdown and toggles Pulse Out. Works on the members.
    void tick(int32_t sample, CallTime& call) noexcept;
    static HostTime readHostTime(const void* record) noexcept;
    bool takeHostTime(int32_t tick, float& halfPeriod) noexcept;
    void correctPhase(const HostTime& host, double perMinute, int32_t tick,
                      float halfPeriod) noexcept;
    float fallbackHalfPeriod() const noexcept;
    void announce(int32_t pinIndex) noexcept;

    float* pulseOutBuffer = nullptr;
    float* tempoOutBuffer = nullptr;
    float* transportRunBuffer = nullptr;
    float phaseError = 0.0f;
    float pulseLevel = 0.0f;
    float tempoValue = 0.0f;
    float transportValue = 0.0f;
    float countdown = 1.0f;  // the first processed sample is a tick: Pulse Out rises there
    int32_t pulseCount = 0;
    int16_t pulseDivide = 4;  // written by the pin machinery; 4 until the host says otherwise

    // What the clock falls back on when the host's values give no usable half period.
    int16_t usableDivide = 4;
    float usableHalfPeriod = 0.0f;  // 0 until the host has given a usable record
};

}  // namespace kx
