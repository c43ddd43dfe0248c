#pragma once

#include <cstdint>

#include "bpm_clock/bpm_clock.h"
#include "common/host_callback.h"

namespace kx::test {

// The clock with a second process operation: the same work sample by sample, with the state
// in the members, the reference that generate is held to value for value and call for call.
// It also shows the members the generator keeps from call to call. Built for the tests and
// the benchmarks; the plug-in has none of it.
class ReferenceClock final : public bpm_clock::BpmClock {
public:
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

    explicit ReferenceClock(HostCallback hostCallback) noexcept : BpmClock(hostCallback) {}

    // Binds generatePerSample in place of generate.
    void usePerSample() noexcept { setProcessFunction(&ReferenceClock::generatePerSample); }
    void generatePerSample(int32_t start, int32_t count) noexcept;

    State state() const noexcept {
        return {phaseError_, pulseLevel_,  tempoValue_,   transportValue_,  countdown_,
                pulseCount_, pulseDivide_, usableDivide_, usableHalfPeriod_};
    }
};

}  // namespace kx::test
