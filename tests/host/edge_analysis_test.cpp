// Where the host measures a pulse train against its beat grid, and when it calls it locked.
// Expected errors come from the clock's stated lock: each correction multiplies the error by
// 1 - 0.4 / divide, and a jump is taken the shorter way round the beat.
#include "host/clock_analysis/edge_analysis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "host/measure/scripted_render.h"
#include "tests/support/block_edges.h"
#include "tests/support/plugins.h"

namespace kx::test {
namespace {

using Change = host::Transport::Change;

constexpr int32_t PulseDivide = 3;
constexpr double OneSample = 1.0 / 22050.0;  // in beats, at 120 beats per minute and 44100

struct Measured {
    host::RenderTake take;
    std::vector<host::GridEdge> edges;
    std::vector<host::GridEdge> corrections;
};

Measured measure(const host::RenderScript& script) {
    Measured run{host::renderScript(bpmClock(), script), {}, {}};
    const std::vector<host::PulseEdge> edges = edgesOf(run.take.outputs[0].samples);
    std::vector<host::DivideChange> divides;
    for (const host::PinEvent& event : run.take.pinEvents) {
        divides.push_back({event.at, event.value});
    }
    run.edges = host::measureEdges(edges, run.take.beats, divides, run.take.callStarts);
    for (const host::GridEdge& edge : run.edges) {
        if (edge.correction) {
            run.corrections.push_back(edge);
        }
    }
    return run;
}

// Playing from beat 0 at the first sample, 120 beats per minute, blocks of 64.
host::RenderScript playingFromZero(int32_t divide, int64_t length) {
    host::RenderScript script;
    script.length = length;
    script.pinEvents = {{0, PulseDivide, divide}};
    script.transport = {{0, Change::Start}};
    return script;
}

class LockFromBeatZero : public testing::TestWithParam<int32_t> {};

TEST_P(LockFromBeatZero, ErrorsShrinkByTheStatedFactorUntilLocked) {
    const int32_t divide = GetParam();
    const Measured run = measure(playingFromZero(divide, 441000));
    ASSERT_GT(run.corrections.size(), 20u);
    // The first tick, a rising edge at sample 0, stands half a pulse into the beat.
    const double factor = 1.0 - 0.4 / divide;
    double expected = -0.5 / divide;
    for (std::size_t n = 0; n < 20; ++n) {
        EXPECT_NEAR(run.corrections[n].error, expected, 1.01 * OneSample) << "correction " << n;
        expected *= factor;
    }
    // With the block shorter than a half period every edge is a correction.
    EXPECT_EQ(run.corrections.size(), run.edges.size());

    const std::vector<host::LockStretch> stretches =
        host::lockStretches(run.edges, run.take.beats, {});
    ASSERT_EQ(stretches.size(), 1u);
    ASSERT_TRUE(stretches[0].lockedAt);
    // The error falls below 0.001 beat at correction ceil(log(0.001 / e0) / log(factor)),
    // give or take the one sample the host's measure is off the clock's.
    const double lockIndex = std::ceil(std::log(0.001 * divide / 0.5) / std::log(factor));
    const auto locked = std::find_if(
        run.corrections.begin(), run.corrections.end(),
        [&](const host::GridEdge& edge) { return edge.sample == *stretches[0].lockedAt; });
    ASSERT_NE(locked, run.corrections.end());
    EXPECT_NEAR(static_cast<double>(locked - run.corrections.begin()), lockIndex, 1.0);
    EXPECT_GT(stretches[0].largestDistance, 0.0);
    EXPECT_LE(stretches[0].largestDistance, 0.001 * 22050.0);
    // Settled, every edge stands within a sample of its place.
    EXPECT_LT(std::abs(run.edges.back().error), OneSample);
}

INSTANTIATE_TEST_SUITE_P(Divides, LockFromBeatZero, testing::Values(1, 4));

struct JumpCase {
    double jump;            // beats added to the host's position while locked
    double firstErrors[3];  // what the next corrections see
};

void PrintTo(const JumpCase& c, std::ostream* os) { *os << "jump by " << c.jump << " beat"; }

class JumpWhileLocked : public testing::TestWithParam<JumpCase> {};

TEST_P(JumpWhileLocked, TheNextCorrectionsSeeTheJumpTheShorterWayRound) {
    constexpr int64_t JumpAt = 64 * 3445;  // about 5 s in, long locked
    host::RenderScript script = playingFromZero(4, 300000);
    script.transport.push_back(
        {JumpAt, Change::Jump, static_cast<double>(JumpAt) * OneSample + GetParam().jump});
    const Measured run = measure(script);

    const auto after =
        std::find_if(run.corrections.begin(), run.corrections.end(),
                     [](const host::GridEdge& edge) { return edge.sample >= JumpAt; });
    ASSERT_GE(run.corrections.end() - after, 3);
    EXPECT_LT(std::abs((after - 1)->error), 2 * OneSample);  // locked before
    for (int n = 0; n < 3; ++n) {
        EXPECT_NEAR(after[n].error, GetParam().firstErrors[n], 2 * OneSample) << "correction " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Jumps, JumpWhileLocked,
                         testing::Values(JumpCase{0.3, {0.3, 0.27, 0.243}},
                                         JumpCase{0.7, {-0.3, -0.27, -0.243}}));

struct DivideCase {
    int32_t from;
    int32_t to;
};

void PrintTo(const DivideCase& c, std::ostream* os) {
    *os << "divide " << c.from << " to " << c.to;
}

class DivideChangeWhileLocked : public testing::TestWithParam<DivideCase> {};

// The host counts the clock's pulses as the clock does, modulo the divide in force: if it
// did not, a clock that has settled into the new grid would look off by whole pulses. The
// change comes 13.4 beats in, where the count so far differs from its reduction in the new
// divide.
TEST_P(DivideChangeWhileLocked, TheHostFollowsTheClockIntoTheNewGrid) {
    constexpr int64_t ChangeAt = 22050 * 134 / 10;
    host::RenderScript script = playingFromZero(GetParam().from, 44100 * 17);
    script.pinEvents.push_back({ChangeAt, PulseDivide, GetParam().to});
    const Measured run = measure(script);

    const auto change =
        std::find_if(run.corrections.begin(), run.corrections.end(),
                     [](const host::GridEdge& edge) { return edge.sample > ChangeAt; });
    ASSERT_NE(change, run.corrections.begin());
    EXPECT_LT(std::abs((change - 1)->error), 0.001);
    for (auto edge = run.edges.end() - 2 * GetParam().to; edge != run.edges.end(); ++edge) {
        EXPECT_LT(std::abs(edge->error), 2 * OneSample) << "edge at " << edge->sample;
    }
}

INSTANTIATE_TEST_SUITE_P(Divides, DivideChangeWhileLocked,
                         testing::Values(DivideCase{4, 8}, DivideCase{8, 3}, DivideCase{3, 2},
                                         DivideCase{24, 16}));

// Edges made by hand at 200 samples per beat, divide 4, shifted from their places.
std::vector<host::PulseEdge> shiftedEdges(int64_t shift, int count) {
    std::vector<host::PulseEdge> edges;
    for (int i = 0; i < count; ++i) {
        edges.push_back({1025 + 25 * i + shift, i % 2 == 0});  // the first rises at 1/8 beat
    }
    return edges;
}

host::BeatTrack steadyBeat() {
    host::BeatTrack track;
    track.append({0, 4000, 0.0, 0.005, true, true});
    return track;
}

TEST(EdgeGrid, ShiftsAreMeasuredTheShorterWayRoundTheBeat) {
    struct Case {
        int64_t shift;  // samples; 200 make a beat
        double error;
    };
    const Case cases[] = {{0, 0.0}, {60, 0.3}, {140, -0.3}, {-40, -0.2}, {-199, 0.005}};
    for (const Case& c : cases) {
        const std::vector<host::GridEdge> edges =
            host::measureEdges(shiftedEdges(c.shift, 16), steadyBeat(), {{0, 4}}, {0});
        for (const host::GridEdge& edge : edges) {
            EXPECT_NEAR(edge.error, c.error, 1e-9)
                << "shift " << c.shift << ", edge " << edge.sample;
        }
        EXPECT_TRUE(edges.front().correction);
        EXPECT_FALSE(edges.back().correction);  // one correction per stretch
    }
    // Half a beat away is used as it stands, at either bound.
    for (const host::GridEdge& edge :
         host::measureEdges(shiftedEdges(100, 8), steadyBeat(), {{0, 4}}, {0})) {
        EXPECT_NEAR(std::abs(edge.error), 0.5, 1e-9);
    }
}

TEST(EdgeGrid, CorrectionsAreTheFirstEdgeOfEachStretchWhileTheHostPlaysAndAnswers) {
    host::BeatTrack track;
    track.append({0, 1000, 0.0, 0.0, false, true});
    track.append({1000, 1000, 0.0, 0.005, true, false});
    track.append({2000, 2000, 5.0, 0.005, true, true});
    std::vector<host::PulseEdge> edges;
    for (int64_t sample = 100; sample < 4000; sample += 400) {
        edges.push_back({sample, edges.size() % 2 == 0});
    }
    const std::vector<int64_t> callStarts = {0, 1000, 2000, 2600, 3000};
    std::vector<int64_t> corrections;
    for (const host::GridEdge& edge : host::measureEdges(edges, track, {{0, 1}}, callStarts)) {
        if (edge.correction) {
            corrections.push_back(edge.sample);
        }
    }
    EXPECT_THAT(corrections, testing::ElementsAre(2100, 2900, 3300));
}

TEST(LockStretches, TheLockStartsAfterTheLastErrorAtOrAboveTheThreshold) {
    const host::BeatTrack track = steadyBeat();  // 200 samples per beat
    const double errors[] = {0.1, 0.01, 0.0005, 0.002, 0.0009, 0.0001, 0.0004};
    std::vector<host::GridEdge> edges;
    for (int i = 0; i < 7; ++i) {
        edges.push_back({100 + 100 * i, i % 2 == 0, 0.0, errors[i], true});
        edges.push_back({150 + 100 * i, i % 2 != 0, 0.0, 0.0008, false});
    }
    edges.push_back({2100, true, 0.0, 0.3, true});  // a new stretch from 2000 that never settles

    const std::vector<host::LockStretch> stretches =
        host::lockStretches(edges, track, {2000, 3000});
    ASSERT_EQ(stretches.size(), 3u);
    EXPECT_EQ(stretches[0].from, 0);
    EXPECT_EQ(stretches[0].to, 2000);
    EXPECT_EQ(stretches[0].corrections, 7u);
    EXPECT_EQ(stretches[0].lockedAt, 500);
    // From the lock on, the farthest edge is the correction at 0.0009 beat: 0.18 samples.
    EXPECT_NEAR(stretches[0].largestDistance, 0.0009 * 200, 1e-9);
    EXPECT_NEAR(stretches[0].lastDistance.value(), 0.0008 * 200, 1e-9);
    EXPECT_EQ(stretches[1].corrections, 1u);
    EXPECT_FALSE(stretches[1].lockedAt);
    EXPECT_EQ(stretches[2].corrections, 0u);
    EXPECT_EQ(stretches[2].to, 4000);
}

}  // namespace
}  // namespace kx::test
