// The clock against its steps as they are written, one sample at a time: every product,
// quotient, sum and difference formed in double from its operands, rounded to single only
// where a step says so. The clock forms some of them in another order that gives the same
// value (the overshoot by twice the half period, the correction's product in another order);
// this holds it to the written order, value for value, over random sane scenarios. Odd
// tempos, missing records and divide changes are left to the generator's difference test.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "common/time_info.h"
#include "single_part/interface_codes.h"
#include "tests/bpm_clock/in_process_clock.h"
#include "tests/support/clock_session.h"

namespace kx::test {
namespace {

float single(double value) { return static_cast<float>(value); }
double wide(float value) { return static_cast<double>(value); }

// The clock's members, moved by the written steps.
struct SpelledOutClock {
    float sampleRate;
    int16_t divide;
    float phaseError = 0.0f;
    float pulseLevel = 0.0f;
    float tempoValue = 0.0f;
    float transportValue = 0.0f;
    float countdown = 1.0f;
    int32_t pulseCount = 0;

    void correct(int32_t j, const TimeInfo& info, float halfPeriod, double perMinute) {
        const double beatsPerSample = info.tempo / perMinute;
        const double hostPosition = info.beatPosition + static_cast<double>(j) * beatsPerSample;
        float position = single(static_cast<double>(pulseCount));
        if (pulseLevel == 0.0f) {
            position = single(wide(position) + 0.5);
        }
        position = single(wide(position) - wide(countdown) * wide(0.5f) / wide(halfPeriod));
        const float expected = single(wide(position) / wide(single(static_cast<double>(divide))));
        const float fraction = single(hostPosition - std::floor(hostPosition));
        const float error = single(wide(fraction) - wide(expected));
        phaseError = error;
        if (wide(error) < -0.5) {
            phaseError = single(wide(error) + 1.0);
        }
        if (wide(phaseError) > 0.5) {
            phaseError = single(wide(phaseError) - 1.0);
        }
        countdown = single(wide(countdown) - wide(halfPeriod) * wide(phaseError) * wide(0.8f));
    }

    // One call: writes indexes start to start + count - 1 of the three outputs.
    void generate(int32_t start, int32_t count, const TimeInfo& info, std::vector<float>& pulse,
                  std::vector<float>& tempo, std::vector<float>& transport) {
        bool haveRecord = false;
        float halfPeriod = 0.0f;
        for (int32_t j = start; j < start + count; ++j) {
            countdown = single(wide(countdown) - 1.0);
            if (countdown <= 0.0f) {
                if (!haveRecord) {
                    haveRecord = true;
                    pulseCount %= divide;
                    const double perMinute = wide(sampleRate) * 60.0;
                    const float pulseRate =
                        single(static_cast<double>(divide) * info.tempo / perMinute);
                    halfPeriod = single(wide(0.5f) / wide(pulseRate));
                    float newTransport = 0.0f;
                    if ((info.flags & TimeInfoFlags::TransportPlaying) != 0) {
                        newTransport = 1.0f;
                        correct(j, info, halfPeriod, perMinute);
                    }
                    const float newTempo = single(wide(single(info.tempo)) * wide(0.1f));
                    tempoValue = newTempo;
                    transportValue = newTransport;
                }
                countdown = single(wide(countdown) + wide(halfPeriod));
                if (pulseLevel != 0.0f) {
                    pulseLevel = 0.0f;
                } else {
                    pulseLevel = 0.5f;
                    ++pulseCount;
                }
            }
            const auto index = static_cast<std::size_t>(j);
            pulse[index] = pulseLevel;
            tempo[index] = tempoValue;
            transport[index] = transportValue;
        }
    }
};

bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

TEST(SpelledOutSteps, TheClockMatchesThemValueForValue) {
    constexpr float Rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    constexpr int16_t Divides[] = {1, 2, 3, 4, 8, 12, 16, 24};
    constexpr int Scenarios = 60;
    constexpr int CallsPerScenario = 200;
    std::mt19937 random(20261226u);
    auto pick = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    auto chance = [&random](double p) { return std::bernoulli_distribution(p)(random); };
    int64_t corrections = 0;
    for (int scenario = 0; scenario < Scenarios; ++scenario) {
        SpelledOutClock model{Rates[pick(std::size(Rates))], Divides[pick(std::size(Divides))]};
        InProcessClock clock(false, model.sampleRate, 0);
        clock.sendEvent(ModuleEvent{0, EventType::PinUpdate, PinState::ChangedOnce, model.divide,
                                    PulseDivide, nullptr});
        std::vector<float> pulse(InProcessClock::BufferLength);
        std::vector<float> tempo(InProcessClock::BufferLength);
        std::vector<float> transport(InProcessClock::BufferLength);
        TimeInfo info{};
        info.tempo = std::uniform_real_distribution<double>(30.0, 300.0)(random);
        info.beatPosition = std::uniform_real_distribution<double>(0.0, 500.0)(random);
        bool playing = true;
        for (int call = 0; call < CallsPerScenario; ++call) {
            if (chance(0.05)) {
                info.tempo = std::uniform_real_distribution<double>(30.0, 300.0)(random);
            }
            if (chance(0.03)) {
                playing = !playing;
            }
            if (chance(0.03)) {
                info.beatPosition = std::uniform_real_distribution<double>(0.0, 500.0)(random);
            }
            info.flags = playing ? TimeInfoFlags::TransportPlaying : 0u;
            const auto start = static_cast<int32_t>(pick(512));
            const auto count = 1 + static_cast<int32_t>(pick(2048));
            const float countdownBefore = model.countdown;
            clock.process(start, count, &info);
            model.generate(start, count, info, pulse, tempo, transport);
            corrections += playing && wide(countdownBefore) <= count ? 1 : 0;
            if (playing) {
                info.beatPosition +=
                    static_cast<double>(count) * info.tempo / (60.0 * wide(model.sampleRate));
            }

            const ReferenceClock::State state = clock.state();
            ASSERT_TRUE(sameBits(state.countdown, model.countdown) &&
                        sameBits(state.phaseError, model.phaseError) &&
                        sameBits(state.pulseLevel, model.pulseLevel) &&
                        sameBits(state.tempoValue, model.tempoValue) &&
                        sameBits(state.transportValue, model.transportValue) &&
                        state.pulseCount == model.pulseCount)
                << "scenario " << scenario << ", call " << call << ": countdown " << state.countdown
                << " against " << model.countdown << ", phase error " << state.phaseError
                << " against " << model.phaseError;
            for (int32_t j = start; j < start + count; ++j) {
                const auto index = static_cast<std::size_t>(j);
                ASSERT_TRUE(sameBits(clock.buffer(PulseOut)[index], pulse[index]) &&
                            sameBits(clock.buffer(TempoOut)[index], tempo[index]) &&
                            sameBits(clock.buffer(TransportRun)[index], transport[index]))
                    << "scenario " << scenario << ", call " << call << ", index " << j;
            }
        }
    }
    // The scenarios corrected the phase, which is what they are for.
    EXPECT_GT(corrections, Scenarios * CallsPerScenario / 4);
}

}  // namespace
}  // namespace kx::test
