#include "tests/support/reference_clock/reference_clock.h"

#include "bpm_clock/clock_count.h"

namespace kx::test {

void ReferenceClock::generatePerSample(int32_t start, int32_t count) noexcept {
    if (count <= 0) {
        return;
    }
    CallTime call;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t j = start + i;
        countdown_ = bpm_clock::countDown(countdown_);
        if (bpm_clock::isTick(countdown_)) {
            tick(j, call);
        }
        pulseOut_[j] = pulseLevel_;
        tempoOut_[j] = tempoValue_;
        transportRun_[j] = transportValue_;
    }
}

}  // namespace kx::test
