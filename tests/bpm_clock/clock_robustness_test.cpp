// The clock with inputs the host should never give: divides and tempos it cannot count with,
// no time information, bad sample rates, and events and calls out of order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "single_part/opcodes.h"
#include "tests/bpm_clock/clock_session.h"
#include "tests/support/plugins.h"

namespace kx::test {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

std::vector<int64_t> samplesOf(const std::vector<host::PulseEdge>& edges) {
    std::vector<int64_t> samples;
    for (const host::PulseEdge& edge : edges) {
        samples.push_back(edge.sample);
    }
    return samples;
}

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
// float countdown to count down by one.
class UnusableTempo : public testing::TestWithParam<double> {};

TEST_P(UnusableTempo, CountsAsNoRecordAndThePulsesResumeWhenTheTempoIsSaneAgain) {
    ClockSession session;
    ClockSession reference;
    session.run(44100);
    reference.run(3 * 44100);
    session.transport().setTempo(GetParam());
    session.run(2 * 44100);
    const std::size_t announcedBefore =
        session.instance().log().count(ModuleService::OutputChanged);

    // The countdown is reloaded with the last usable half period; tempo, transport and the
    // announcements stay as they were.
    EXPECT_EQ(session.pulse, reference.pulse);
    for (std::size_t i = 0; i < session.tempo.size(); ++i) {
        ASSERT_EQ(session.tempo[i], 12.0f) << "sample " << i;
    }
    EXPECT_EQ(announcedBefore, 2u);

    session.transport().setTempo(60.0);
    const int64_t saneAt = session.processed();
    session.run(2 * 44100);
    EXPECT_EQ(session.tempo.back(), 6.0f);
    expectDistancesWithin(session.edgesFrom(saneAt + 2757), 5512, 5513);
}

INSTANTIATE_TEST_SUITE_P(BadValues, UnusableTempo,
                         testing::Values(0.0, -120.0, NaN, Infinity, -Infinity, 1e-6));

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
    session.instance().process(-5);
    for (float sample : session.instance().buffer(PulseOut)) {
        ASSERT_TRUE(std::isnan(sample));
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

TEST(OutOfOrderCalls, EventsForPinsOutsideTheTableOrBeforeOpenHaveNoEffect) {
    ClockSession session;
    ClockSession reference;
    for (int32_t pin : {4, 99, -1}) {
        session.instance().setPinNow(pin, 8);
    }
    session.run(20000);
    reference.run(20000);
    EXPECT_EQ(session.pulse, reference.pulse);

    host::SinglePartInstance early(bpmClock());
    early.setPin(PulseDivide, 1, 0);
    EXPECT_EQ(early.dispatch(ModuleOpcode::QueueEmpty), 1);
    early.open();
    float level = 0.0f;
    std::vector<host::PulseEdge> edges;
    for (int64_t done = 0; done < 20000; done += 64) {
        early.process(64);
        host::appendEdges(early.output(PulseOut), done, level, edges);
    }
    EXPECT_EQ(samplesOf(edges), samplesOf(reference.edges));
}

}  // namespace
}  // namespace kx::test
