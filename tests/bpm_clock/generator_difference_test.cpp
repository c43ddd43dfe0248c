// The run-writing generator against its per-sample form, over randomized scenarios: both
// clocks get the same settings, events and time information, and after every block their
// output buffers (inside and around the block), their host calls and their members must be
// identical to the bit. A failure names the seed that reproduces it (KX_GENERATOR_SEED).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "host/clock_analysis/pulse_edges.h"
#include "single_part/interface_codes.h"
#include "tests/bpm_clock/in_process_clock.h"
#include "tests/support/clock_session.h"

namespace kx::test {
namespace {

constexpr int16_t Divides[] = {1, 2, 3, 4, 8, 12, 16, 24};
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Tempos the host should never give: no half period, sub-sample half periods, values beyond
// single precision, a subnormal half period, one too long to count.
constexpr double OddTempos[] = {0.0, -120.0, NaN,  Infinity, -Infinity, 1e-6, 1e-310,
                                1e6, 3e5,    1e39, 1e44,     0.9613,    0.5,  1e300};

uint32_t seedFromEnvironment() {
    if (const char* text = std::getenv("KX_GENERATOR_SEED")) {
        return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
    }
    return 20261223u;
}

// The host side of one scenario: transport, tempo, events and block sizes drawn from one
// random stream, handed identically to both clocks.
class Scenario {
public:
    explicit Scenario(uint32_t seed) : random_(seed) {
        const float rates[] = {8000.0f,  11025.0f, 22050.0f,  44100.0f,
                               48000.0f, 96000.0f, 192000.0f, 384000.0f};
        sampleRate = chance(0.7)
                         ? rates[pick(std::size(rates))]
                         : std::uniform_real_distribution<float>(8000.0f, 384000.0f)(random_);
        if (chance(0.03)) {
            sampleRate = chance(0.5) ? 1.0f : 1000.0f;  // half periods under one sample
        }
        startClock = chance(0.2) ? 0xFFFFFFFFu - static_cast<uint32_t>(pick(200000))
                                 : static_cast<uint32_t>(random_());
        const int32_t largest[] = {1, 16, 64, 512, 4096, 16384};
        longestBlock = largest[pick(std::size(largest))];
        tempo_ = saneTempo();
        divideNow = Divides[pick(std::size(Divides))];
    }

    float sampleRate;
    uint32_t startClock;
    int32_t longestBlock;
    int16_t divideNow;

    // Changes the transport between blocks, and says how long the next block is and where
    // in the buffer it starts.
    void nextBlock(int32_t& start, int32_t& count) {
        if (chance(0.08)) {
            tempo_ = chance(0.6) ? saneTempo() : OddTempos[pick(std::size(OddTempos))];
        }
        if (chance(0.06)) {
            playing_ = !playing_;
        }
        if (chance(0.04)) {
            beat_ = chance(0.1) ? 9007199254740990.0
                                : std::uniform_real_distribution<double>(-4.0, 64.0)(random_);
        }
        if (chance(0.05)) {
            answersNull_ = !answersNull_;
        }
        count = 1 + static_cast<int32_t>(pick(static_cast<std::size_t>(longestBlock)));
        if (chance(0.02)) {
            count = 0;
        }
        start = static_cast<int32_t>(pick(InProcessClock::BufferLength - 16384));
        info_ = TimeInfo{};
        info_.beatPosition = beat_;
        info_.tempo = tempo_;
        info_.flags = playing_ ? TimeInfoFlags::TransportPlaying : 0u;
    }

    const TimeInfo* timeInfo() const { return answersNull_ ? nullptr : &info_; }

    // After the block: the host's beat moves on while it plays.
    void endBlock(int32_t count) {
        const double step =
            static_cast<double>(count) * tempo_ / (60.0 * static_cast<double>(sampleRate));
        if (playing_ && std::isfinite(step)) {
            beat_ += step;
        }
    }

    // Pulse Divide events for the coming block, at random stamps: inside it, at its edges,
    // behind the clock, after it, several at one stamp; now and then a value off the list.
    std::vector<ModuleEvent> events(uint32_t clock, int32_t count) {
        std::vector<ModuleEvent> events;
        if (!chance(0.15)) {
            return events;
        }
        const std::size_t many = 1 + pick(4);
        for (std::size_t k = 0; k < many; ++k) {
            const auto offset = static_cast<int32_t>(pick(static_cast<std::size_t>(count) + 8)) - 4;
            int32_t value = Divides[pick(std::size(Divides))];
            if (chance(0.05)) {
                value = chance(0.5) ? 0 : -3;
            }
            const uint32_t time = clock + static_cast<uint32_t>(offset);
            events.push_back(ModuleEvent{time, EventType::PinUpdate, PinState::ChangedOnce, value,
                                         PulseDivide, nullptr});
            if (chance(0.2)) {
                events.push_back(events.back());
            }
        }
        return events;
    }

private:
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
    }
    double saneTempo() { return std::uniform_real_distribution<double>(20.0, 999.0)(random_); }

    std::mt19937 random_;
    double tempo_ = 120.0;
    double beat_ = 0.0;
    bool playing_ = false;
    bool answersNull_ = false;
    TimeInfo info_{};
};

bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// What differs between the two clocks after a block, or an empty text.
std::string differences(const InProcessClock& runs, const InProcessClock& perSample) {
    std::ostringstream found;
    found.precision(9);
    for (int32_t pin : {PulseOut, TempoOut, TransportRun}) {
        const auto& a = runs.buffer(pin);
        const auto& b = perSample.buffer(pin);
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!sameBits(a[i], b[i])) {
                found << "pin " << pin << " index " << i << ": " << a[i] << " against " << b[i]
                      << "; ";
                break;
            }
        }
    }
    const auto& callsA = runs.calls();
    const auto& callsB = perSample.calls();
    if (callsA.size() != callsB.size()) {
        found << callsA.size() << " host calls against " << callsB.size() << "; ";
    } else {
        for (std::size_t i = 0; i < callsA.size(); ++i) {
            const host::HostCall& x = callsA[i];
            const host::HostCall& y = callsB[i];
            if (x.opcode != y.opcode || x.a != y.a || x.b != y.b || x.p != y.p ||
                !sameBits(x.f, y.f) || x.result != y.result || x.sampleClock != y.sampleClock) {
                found << "host call " << i << " (opcode " << x.opcode << " against " << y.opcode
                      << "); ";
                break;
            }
        }
    }
    const ReferenceClock::State s = runs.state();
    const ReferenceClock::State t = perSample.state();
    const bool sameState =
        sameBits(s.phaseError, t.phaseError) && sameBits(s.pulseLevel, t.pulseLevel) &&
        sameBits(s.tempoValue, t.tempoValue) && sameBits(s.transportValue, t.transportValue) &&
        sameBits(s.countdown, t.countdown) && s.pulseCount == t.pulseCount &&
        s.pulseDivide == t.pulseDivide && s.usableDivide == t.usableDivide &&
        sameBits(s.usableHalfPeriod, t.usableHalfPeriod);
    if (!sameState) {
        found << "members: countdown " << s.countdown << " against " << t.countdown
              << ", pulse count " << s.pulseCount << " against " << t.pulseCount << ", phase error "
              << s.phaseError << " against " << t.phaseError << "; ";
    }
    return found.str();
}

TEST(GeneratorDifference, RunsAndPerSampleAgreeToTheBitOnRandomScenarios) {
    const uint32_t seed = seedFromEnvironment();
    constexpr int Scenarios = 400;
    constexpr int BlocksPerScenario = 48;
    std::mt19937 seeds(seed);
    for (int scenarioIndex = 0; scenarioIndex < Scenarios; ++scenarioIndex) {
        const uint32_t scenarioSeed = static_cast<uint32_t>(seeds());
        Scenario scenario(scenarioSeed);
        InProcessClock runs(false, scenario.sampleRate, scenario.startClock);
        InProcessClock perSample(true, scenario.sampleRate, scenario.startClock);
        const ModuleEvent divide{scenario.startClock, EventType::PinUpdate, PinState::ChangedOnce,
                                 scenario.divideNow,  PulseDivide,          nullptr};
        runs.sendEvent(divide);
        perSample.sendEvent(divide);
        std::vector<host::PulseEdge> edges;
        float pulseLevel = 0.0f;
        for (int block = 0; block < BlocksPerScenario; ++block) {
            int32_t start = 0;
            int32_t count = 0;
            scenario.nextBlock(start, count);
            for (const ModuleEvent& event : scenario.events(runs.sampleClock(), count)) {
                runs.sendEvent(event);
                perSample.sendEvent(event);
            }
            runs.process(start, count, scenario.timeInfo());
            perSample.process(start, count, scenario.timeInfo());
            scenario.endBlock(count);
            if (count > 0) {
                host::appendEdges(
                    std::span(runs.buffer(PulseOut))
                        .subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(count)),
                    0, pulseLevel, edges);
            }
            const std::string found = differences(runs, perSample);
            ASSERT_TRUE(found.empty()) << "seed " << seed << " (KX_GENERATOR_SEED), scenario "
                                       << scenarioIndex << " (seed " << scenarioSeed << "), block "
                                       << block << " of " << count << " samples at " << start
                                       << ", sample rate " << scenario.sampleRate << ": " << found;
        }
        // The scenario exercised the clock: both made edges and asked the host for the time
        // information (the first sample processed is a tick, so every scenario does both).
        EXPECT_FALSE(edges.empty()) << "scenario " << scenarioIndex;
        EXPECT_TRUE(std::any_of(
            runs.calls().begin(), runs.calls().end(),
            [](const host::HostCall& call) { return call.opcode == ModuleService::TimeInfo; }))
            << "scenario " << scenarioIndex;
    }
}

}  // namespace
}  // namespace kx::test
