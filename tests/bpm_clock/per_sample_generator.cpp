// The clock's generator sample by sample, with its state in the members: the form the
// run-writing generator is held to. Linked into the tests and the benchmarks only.
#include "bpm_clock/bpm_clock.h"
#include "bpm_clock/clock_count.h"

namespace kx {

void BpmClock::generatePerSample(int32_t start, int32_t count) noexcept {
    if (count <= 0) {
        return;
    }
    CallTime call;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t j = start + i;
        countdown = clock::countDown(countdown);
        if (clock::isTick(countdown)) {
            tick(j, call);
        }
        pulseOutBuffer[j] = pulseLevel;
        tempoOutBuffer[j] = tempoValue;
        transportRunBuffer[j] = transportValue;
    }
}

}  // namespace kx
