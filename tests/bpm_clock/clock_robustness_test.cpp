// The clock with inputs the host should never give: divides and tempos it cannot count with,
// no time information, bad sample rates, and events and calls out of order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/probe/block_checker.h"
#include "single_part/interface_codes.h"
#include "tests/support/block_edges.h"
#include "tests/support/clock_session.h"
#include "tests/support/plugins.h"

namespace kx::test {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

void expectDistancesWithin(const std::vector<host::PulseEdge>& edges, int64_t shortest,
                           int64_t longest) {
    ASSERT_GE(edges.size(), 2u);
    for (std::size_t i = 1; i < edges.size(); ++i) {
        const int64_t distance = edges[i].sample - edges[i - 1].sample;
        EXPECT_GE(distance, shortest) << "before the edge at " << edges[i].sample;
        EXPECT_LE(distance, longest) << "before the edge at " << edges[i].sample;
    }
}

class UnusableDivide : public testing::TestWithParam<int16_t> {};

TEST_P(UnusableDivide, KeepsTheLastUsableDivide) {
    ClockSession session;
    ClockSession reference;
    session.run(44100);
    reference.run(44100);
    session.setDivide(GetParam());
    session.run(2 * 44100);
    reference.run(2 * 44100);
    EXPECT_EQ(session.pulse, reference.pulse);

    // From the start, before the host gave any usable divide, the clock counts with 4.
    ClockSession fromStart(44100.0f, GetParam());
    fromStart.run(3 * 44100);
    EXPECT_EQ(fromStart.pulse, reference.pulse);
}

INSTANTIATE_TEST_SUITE_P(ZeroAndNegative, UnusableDivide,
                         testing::Values(int16_t{0}, int16_t{-3},
                                         std::numeric_limits<int16_t>::min()));

// Tempos with no finite positive half period, and one whose half period is too long for a
// float countdown to count down by one. The record still gives its transport and the tempo
// it states, as far as Tempo Out can carry it as a finite value.
struct UnusableTempoCase {
    double tempo;
    bool statesATempo;  // Tempo Out takes single(single(tempo) x 0.1)
};

class UnusableTempo : public testing::TestWithParam<UnusableTempoCase> {};

TEST_P(UnusableTempo, KeepsThePaceAndTheHostIsFollowedAgainWhenTheTempoIsSane) {
    const UnusableTempoCase& param = GetParam();
    ClockSession session;
    ClockSession reference;
    session.run(44100);
    reference.run(3 * 44100);
    session.transport().setTempo(param.tempo);
    session.run(2 * 44100);

    // The countdown is reloaded with the last usable half period.
    EXPECT_EQ(session.pulse, reference.pulse);
    const float stated = static_cast<float>(static_cast<double>(static_cast<float>(param.tempo)) *
                                            static_cast<double>(0.1f));
    const float tempoOut = param.statesATempo ? stated : 12.0f;
    EXPECT_EQ(session.tempo.back(), tempoOut);
    EXPECT_EQ(session.instance().log().count(ModuleService::OutputChanged),
              param.statesATempo ? 3u : 2u);

    session.transport().setTempo(60.0);
    const int64_t saneAt = session.processed();
    session.run(2 * 44100);
    EXPECT_EQ(session.tempo.back(), 6.0f);
    expectDistancesWithin(session.edgesFrom(saneAt + 2757), 5512, 5513);
}

INSTANTIATE_TEST_SUITE_P(
    BadValues, UnusableTempo,
    testing::Values(UnusableTempoCase{0.0, true}, UnusableTempoCase{-120.0, true},
                    UnusableTempoCase{1e-6, true}, UnusableTempoCase{NaN, false},
                    UnusableTempoCase{Infinity, false}, UnusableTempoCase{-Infinity, false}));

// 1 beat per minute at 384000 samples per second and divide 1 makes a half period of
// 11520000 samples, which the countdown still counts; half as fast makes one it cannot.
// Either way the record's transport and tempo are taken.
TEST(UnusableTempo, ASlowTempoStillGivesTransportAndTempo) {
    struct Case {
        double tempo;
        std::vector<int64_t> edges;  // in the first 200000 samples
    };
    // The unusable one runs at the pace of 120 beats per minute: 96000 samples.
    for (const Case& slow : {Case{1.0, {0}}, Case{0.5, {0, 96000, 192000}}}) {
        SCOPED_TRACE(slow.tempo);
        ClockSession session(384000.0f, 1, 4096);
        session.transport().setTempo(slow.tempo);
        session.transport().start();
        session.run(200000);
        EXPECT_EQ(samplesOf(session.edges), slow.edges);
        const float tempoOut = static_cast<float>(slow.tempo * static_cast<double>(0.1f));
        for (std::size_t i = 0; i < session.tempo.size(); i += 997) {
            ASSERT_EQ(session.transportRun[i], 1.0f) << "sample " << i;
            ASSERT_EQ(session.tempo[i], tempoOut) << "sample " << i;
        }
    }
}

// The longest half period the clock counts with: its countdown, up to 1.4 times the half
// period after the largest correction, must stay at or below 2^24, where a float still
// steps down by exactly one. That bound lies between the half periods of these two tempos.
TEST(UnusableTempo, TheLongestCountedHalfPeriodLiesAt2To24Over1Point4) {
    struct Case {
        double tempo;
        bool counted;
    };
    for (const Case& edge : {Case{0.9614, true}, Case{0.9613, false}}) {
        SCOPED_TRACE(edge.tempo);
        const float sampleRate = 384000.0f;
        const float pulseRate =
            static_cast<float>(edge.tempo / (static_cast<double>(sampleRate) * 60.0));
        const float halfPeriod = static_cast<float>(0.5 / static_cast<double>(pulseRate));
        ASSERT_EQ(1.4 * static_cast<double>(halfPeriod) <= 16777216.0, edge.counted);

        host::SinglePartInstance instance(bpmClock());
        instance.setSampleRate(sampleRate);
        instance.open();
        instance.setPinNow(PulseDivide, 1);
        instance.transport().setTempo(edge.tempo);
        const auto edges = edgesOfBlocks(instance, PulseOut, 12100000, 16384);
        ASSERT_GE(edges.size(), 2u);
        EXPECT_EQ(edges[1].sample,
                  edge.counted ? static_cast<int64_t>(std::ceil(halfPeriod)) : int64_t{96000});
    }
}

TEST(UnusableTempo, BeforeAnyUsableRecordTheClockCountsAt120BeatsPerMinute) {
    ClockSession session;
    session.transport().setTempo(NaN);
    session.run(20000);
    EXPECT_EQ(samplesOf(session.edges),
              (std::vector<int64_t>{0, 2757, 5513, 8269, 11025, 13782, 16538, 19294}));
    EXPECT_EQ(session.tempo.back(), 0.0f);
    EXPECT_EQ(session.instance().log().count(ModuleService::OutputChanged), 1u);
}

TEST(NoTimeInformation, ThePulsesKeepTheLastUsablePaceAndTheHostIsAskedAtEveryTick) {
    ClockSession session(48000.0f, 1);
    session.transport().setAnswersNull(true);
    session.run(50000);
    // Before any record: the half period of 120 beats per minute at the current rate.
    EXPECT_EQ(samplesOf(session.edges), (std::vector<int64_t>{0, 12000, 24000, 36000, 48000}));
    // Each tick stands in a call of its own, and every one of them asks again.
    EXPECT_EQ(session.instance().log().count(ModuleService::TimeInfo), session.edges.size());
    EXPECT_EQ(session.tempo.back(), 0.0f);

    session.transport().setAnswersNull(false);
    session.transport().setTempo(60.0);
    session.run(100000);
    EXPECT_EQ(session.tempo.back(), 6.0f);
    const int64_t lostAt = session.processed();
    session.transport().setAnswersNull(true);
    session.run(100000);
    EXPECT_EQ(session.tempo.back(), 6.0f);
    expectDistancesWithin(session.edgesFrom(lostAt + 24000), 23999, 24001);
}

class UnusableSampleRate : public testing::TestWithParam<float> {};

TEST_P(UnusableSampleRate, FallsBackOnTheDefaultRate) {
    for (bool answersNull : {false, true}) {
        SCOPED_TRACE(answersNull);
        ClockSession session(GetParam());
        session.transport().setAnswersNull(answersNull);
        session.run(12000);
        EXPECT_EQ(samplesOf(session.edges), (std::vector<int64_t>{0, 2757, 5513, 8269, 11025}));
    }
}

INSTANTIATE_TEST_SUITE_P(BadRates, UnusableSampleRate,
                         testing::Values(0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN()));

TEST(OutOfOrderCalls, ANegativeCountWritesNothingAndMovesNothing) {
    ClockSession session;
    ClockSession reference;
    session.run(3000);
    reference.run(3000);
    {
        const host::BlockChecker check(session.instance());
        session.instance().process(0, -5);
        for (float sample : session.instance().buffer(PulseOut)) {
            ASSERT_TRUE(std::isnan(sample));
        }
        EXPECT_EQ(check.last().unwritten + check.last().writtenOutside, 0);
    }
    session.run(20000);
    reference.run(20000);
    EXPECT_EQ(session.pulse, reference.pulse);
}

TEST(OutOfOrderCalls, AnEventStampedBeforeTheClockAppliesAtOnce) {
    ClockSession session;
    ClockSession reference;
    session.run(10000);
    reference.run(10000);
    session.instance().setPin(PulseDivide, 8, 0);
    reference.setDivide(8);
    session.run(20000);
    reference.run(20000);
    EXPECT_EQ(session.pulse, reference.pulse);
    EXPECT_EQ(session.instance().dispatch(ModuleOpcode::QueueEmpty), 1);
}

TEST(OutOfOrderCalls, EventsForPinsOutsideTheTableHaveNoEffect) {
    ClockSession session;
    ClockSession reference;
    for (int32_t pin : {4, 99, -1}) {
        session.instance().setPinNow(pin, 8);
    }
    session.run(20000);
    reference.run(20000);
    EXPECT_EQ(session.pulse, reference.pulse);
}

// A host that restores the patch's Pulse Divide before it opens the instance.
TEST(OutOfOrderCalls, ADivideSentBeforeOpenTakesEffectInTheFirstBlock) {
    ClockSession reference(44100.0f, 8);
    reference.run(20000);

    host::SinglePartInstance early(bpmClock());
    early.setPin(PulseDivide, 8, 0);
    EXPECT_EQ(early.dispatch(ModuleOpcode::QueueEmpty), 0);
    early.open();
    EXPECT_EQ(samplesOf(edgesOfBlocks(early, PulseOut, 20000, 64)), samplesOf(reference.edges));
}

// Whatever the record holds, every output stays finite, and once the host's values are sane
// again the clock follows them: Tempo Out shows the tempo and the pulses its pace.
struct WildRecordCase {
    const char* name;
    float sampleRate;
    double tempo;
    double beatPosition;
};

class WildRecord : public testing::TestWithParam<WildRecordCase> {};

TEST_P(WildRecord, EveryOutputStaysFiniteAndTheClockFollowsTheSaneHostAgain) {
    const WildRecordCase& param = GetParam();
    const auto second = static_cast<int64_t>(param.sampleRate);
    ClockSession session(param.sampleRate, 4, 64);
    session.transport().start();
    session.run(second + 64);
    session.transport().setTempo(param.tempo);
    session.transport().jump(param.beatPosition);
    session.run(std::max<int64_t>(second, 64 * 64));  // a second, and at least 64 blocks
    session.transport().setTempo(120.0);
    session.transport().jump(0.0);
    session.run(8 * second + 64);
    for (const auto* output : {&session.pulse, &session.tempo, &session.transportRun}) {
        for (std::size_t i = 0; i < output->size(); ++i) {
            ASSERT_TRUE(std::isfinite((*output)[i])) << "sample " << i;
        }
    }
    EXPECT_EQ(session.tempo.back(), 12.0f);
    EXPECT_EQ(session.transportRun.back(), 1.0f);
    // Four pulses per beat, two beats per second: 16 edges in the last second, or an edge
    // at every sample where the half period is shorter than one.
    const auto lastSecond = session.edgesFrom(session.processed() - second);
    EXPECT_EQ(lastSecond.size(), second >= 16 ? 16u : static_cast<std::size_t>(second));
}

INSTANTIATE_TEST_SUITE_P(
    Records, WildRecord,
    testing::Values(WildRecordCase{"TempoBeyondSingle", 44100.0f, 1e39, 0.0},
                    WildRecordCase{"LargestTempo", 44100.0f, std::numeric_limits<double>::max(),
                                   0.0},
                    WildRecordCase{"SubnormalHalfPeriod", 44100.0f, 1e44, 0.0},
                    WildRecordCase{"SubnormalHalfPeriodAtOneHertz", 1.0f, 1e37, 0.0},
                    WildRecordCase{"SubnormalTempo", 44100.0f, 4.9e-324, 0.0},
                    WildRecordCase{"PositionNaN", 44100.0f, 120.0, NaN},
                    WildRecordCase{"PositionInfinite", 44100.0f, 120.0, -Infinity},
                    WildRecordCase{"PositionNear2To53", 44100.0f, 120.0, 9007199254740991.0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace kx::test
