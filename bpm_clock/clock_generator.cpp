// The clock's generator. Between two ticks nothing changes: the three outputs hold their
// values and the countdown falls by exactly one per sample, so the stretch up to the next
// tick is written as three runs of constant values, and only the tick's own sample goes
// through the per-sample rule. The state lives in locals: a store to an output buffer may
// alias the members, which would make the compiler reload them at every sample.
#include <cmath>
#include <cstdint>

#include "bpm_clock/bpm_clock.h"
#include "bpm_clock/clock_count.h"

namespace kx {
namespace {

constexpr uintptr_t VectorBytes = 16;

// A run of constant values in the three outputs. The samples up to the pulse buffer's next
// 16-byte boundary go one by one; from there one plain loop, which the compiler turns into
// vector stores (a run starts wherever the last tick left it, and stores that cross cache
// lines cost more).
void fillRun(float* pulse, float* tempo, float* transport, int32_t count, float pulseValue,
             float tempoValue, float transportValue) noexcept {
    int32_t i = 0;
    while (i < count && (reinterpret_cast<uintptr_t>(pulse + i) & (VectorBytes - 1)) != 0) {
        pulse[i] = pulseValue;
        tempo[i] = tempoValue;
        transport[i] = transportValue;
        ++i;
    }
    for (; i < count; ++i) {
        pulse[i] = pulseValue;
        tempo[i] = tempoValue;
        transport[i] = transportValue;
    }
}

}  // namespace

void BpmClock::generate(int32_t start, int32_t count) noexcept {
    if (count <= 0) {
        return;
    }
    CallTime call;
    float* const pulseOut = pulseOutBuffer;
    float* const tempoOut = tempoOutBuffer;
    float* const transportOut = transportRunBuffer;
    float left = countdown;
    float level = pulseLevel;
    float tempo = tempoValue;
    float transport = transportValue;

    int32_t j = start;
    int32_t remaining = count;
    while (remaining > 0) {
        if (clock::countsPlainly(left)) {
            // The samples before the tick, as far as this call reaches.
            const float quietSamples = std::ceil(left) - 1.0f;
            const int32_t quiet = quietSamples < static_cast<float>(remaining)
                                      ? static_cast<int32_t>(quietSamples)
                                      : remaining;
            if (quiet > 0) {
                fillRun(pulseOut + j, tempoOut + j, transportOut + j, quiet, level, tempo,
                        transport);
                left -= static_cast<float>(quiet);  // exact: every step on the way was
                j += quiet;
                remaining -= quiet;
                if (remaining == 0) {
                    break;
                }
            }
        }
        // One sample by the per-sample rule: the tick's, or one the plain count cannot take.
        left = clock::countDown(left);
        if (clock::isTick(left)) {
            countdown = left;
            pulseLevel = level;
            tempoValue = tempo;
            transportValue = transport;
            tick(j, call);
            left = countdown;
            level = pulseLevel;
            tempo = tempoValue;
            transport = transportValue;
        }
        pulseOut[j] = level;
        tempoOut[j] = tempo;
        transportOut[j] = transport;
        ++j;
        --remaining;
    }
    countdown = left;
    pulseLevel = level;
    tempoValue = tempo;
    transportValue = transport;
}

}  // namespace kx
