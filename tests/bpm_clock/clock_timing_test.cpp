// Where the clock's edges fall: free running, locking to the host's beat, and following the
// host's jumps and changes. Every expected sample comes from the clock's stated timing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "single_part/interface_codes.h"
#include "tests/support/block_edges.h"
#include "tests/support/clock_session.h"
#include "tests/support/plugins.h"

namespace kx::test {
namespace {

constexpr double SamplesPerBeat = 22050.0;  // 120 beats per minute at 44100 samples per second
constexpr double OneSampleInBeats = 1.0 / SamplesPerBeat;

// The error the host sees at each edge, in beats: where the host stands at the edge's sample
// minus where that edge belongs, taken the shorter way round the beat. Edge n of a clock
// that started playing at beat 0 belongs at (n + 1) / (2 x divide) beats.
std::vector<double> edgeErrors(const std::vector<host::PulseEdge>& edges, std::size_t firstEdge,
                               std::size_t count, int divide, double beatOffset = 0.0) {
    std::vector<double> errors;
    for (std::size_t n = firstEdge; n < firstEdge + count && n < edges.size(); ++n) {
        const double hostBeat = static_cast<double>(edges[n].sample) / SamplesPerBeat + beatOffset;
        double error = hostBeat - static_cast<double>(n + 1) / (2.0 * divide);
        error -= std::floor(error + 0.5);  // into [-0.5, 0.5)
        errors.push_back(error);
    }
    return errors;
}

// Settled edges stand on the first sample at or after a multiple of the half period: the
// odd multiples rise, the even ones fall.
void expectOnGrid(const std::vector<host::PulseEdge>& edges, double halfPeriod) {
    ASSERT_FALSE(edges.empty());
    for (const host::PulseEdge& edge : edges) {
        const auto multiple = std::llround(static_cast<double>(edge.sample) / halfPeriod);
        EXPECT_EQ(edge.sample,
                  static_cast<int64_t>(std::ceil(static_cast<double>(multiple) * halfPeriod)))
            << "edge at sample " << edge.sample;
        EXPECT_EQ(edge.rising, multiple % 2 != 0) << "edge at sample " << edge.sample;
    }
}

struct FreeRunningCase {
    float sampleRate;
    double tempo;
    int16_t divide;
    std::vector<int64_t> edges;
};

class FreeRunning : public testing::TestWithParam<FreeRunningCase> {};

TEST_P(FreeRunning, EdgesFallOnTheRoundedHalfPeriods) {
    const FreeRunningCase& param = GetParam();
    ClockSession session(param.sampleRate, param.divide);
    session.transport().setTempo(param.tempo);
    session.run(param.edges.back() + 100);
    EXPECT_EQ(samplesOf(session.edges, param.edges.size()), param.edges);
    EXPECT_TRUE(session.edges.front().rising);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, FreeRunning,
    testing::Values(
        // Half period 2756.25: distances 2757, 2756, 2756, 2756, repeating.
        FreeRunningCase{44100.0f, 120.0, 4, {0, 2757, 5513, 8269, 11025, 13782, 16538}},
        // The pulse rate rounded to single precision makes the half period 393.75003.
        FreeRunningCase{44100.0f, 140.0, 24, {0, 394, 788, 1182, 1576, 1969}},
        FreeRunningCase{48000.0f, 120.0, 1, {0, 12000, 24000, 36000}}),
    [](const auto& testCase) {
        const FreeRunningCase& param = testCase.param;
        return std::to_string(static_cast<int>(param.sampleRate)) + "Hz" +
               std::to_string(static_cast<int>(param.tempo)) + "Bpm" + "Divide" +
               std::to_string(param.divide);
    });

TEST(FreeRunning, TempoOutIsAnnouncedOnceAndTransportRunNever) {
    ClockSession session;
    session.run(20000);
    for (std::size_t i = 0; i < session.tempo.size(); ++i) {
        ASSERT_EQ(session.tempo[i], 12.0f) << "sample " << i;
        ASSERT_EQ(session.transportRun[i], 0.0f) << "sample " << i;
    }
    const auto announcements = session.instance().log().withOpcode(ModuleService::OutputChanged);
    ASSERT_EQ(announcements.size(), 2u);  // Pulse Out at open, Tempo Out in the first call
    EXPECT_EQ(announcements[1].a, TempoOut);
    EXPECT_EQ(announcements[1].b, PinState::ChangedOnce);
    EXPECT_EQ(announcements[1].p, 0);
}

TEST(FreeRunning, WithoutASampleRateTheClockCountsAt44100) {
    host::SinglePartInstance instance(bpmClock());
    instance.open();
    ClockSession reference(44100.0f);
    const std::vector<int64_t> samples = samplesOf(edgesOfBlocks(instance, PulseOut, 12000, 64));
    reference.run(12000);
    EXPECT_EQ(samples, samplesOf(reference.edges));
    EXPECT_EQ(samples.size(), 5u);
}

TEST(Lock, FromBeatZeroTheErrorShrinksByNineTenthsAndSettlesOnTheGrid) {
    ClockSession session;
    session.transport().start();
    session.run(12 * 44100);

    // The first tick is a rising edge at sample 0 that measures -0.125; the countdown
    // becomes 3031.875, so the falling edge comes at 3032.
    ASSERT_GE(session.edges.size(), 2u);
    EXPECT_EQ(session.edges[0].sample, 0);
    EXPECT_EQ(session.edges[1].sample, 3032);
    EXPECT_FALSE(session.edges[1].rising);

    const auto errors = edgeErrors(session.edges, 0, 40, 4);
    for (std::size_t k = 0; k < errors.size(); ++k) {
        EXPECT_NEAR(errors[k], -0.125 * std::pow(0.9, static_cast<double>(k)),
                    1.5 * OneSampleInBeats)
            << "edge " << k;
    }
    expectOnGrid(session.edgesFrom(10 * 44100), 2756.25);
    for (std::size_t i = 0; i < session.transportRun.size(); ++i) {
        ASSERT_EQ(session.transportRun[i], 1.0f) << "sample " << i;
    }
}

TEST(Lock, AtDivideOneTheErrorShrinksBySixTenthsAndPulsesFillTheSecondHalfOfTheBeat) {
    ClockSession session(44100.0f, 1);
    session.transport().start();
    session.run(12 * 44100);

    const auto errors = edgeErrors(session.edges, 0, 12, 1);
    for (std::size_t k = 0; k < errors.size(); ++k) {
        EXPECT_NEAR(errors[k], -0.5 * std::pow(0.6, static_cast<double>(k)), 1.5 * OneSampleInBeats)
            << "edge " << k;
    }
    // Rising half a beat after each beat, falling on the next beat.
    expectOnGrid(session.edgesFrom(5 * 44100), 11025.0);
}

// An error of exactly -0.5 or +0.5 is used as it is: at divide 1 the two differ by a whole
// pulse in where the next edge falls.
TEST(Lock, AnErrorOfExactlyHalfABeatIsNotWrapped) {
    {
        // Rising at sample 0 where the clock stands at 0.5 and the host at 0: error -0.5
        // lengthens the coming half period by 0.4 of it, to 15435 samples.
        ClockSession session(44100.0f, 1);
        session.transport().start();
        session.run(20000);
        ASSERT_GE(session.edges.size(), 2u);
        EXPECT_EQ(session.edges[1].sample, 15435);
    }
    {
        // Free running to the falling edge at 11025, where the clock stands at 0 and the host,
        // starting there at beat 0.5, at 0.5: error +0.5 shortens the next half to 6615.
        ClockSession session(44100.0f, 1, 11025);
        session.run(11025);
        session.transport().jump(0.5);
        session.transport().start();
        session.run(2 * 11025);
        ASSERT_GE(session.edges.size(), 3u);
        EXPECT_EQ(session.edges[1].sample, 11025);
        EXPECT_EQ(session.edges[2].sample, 11025 + 6615);
    }
}

struct JumpCase {
    double jump;             // beats the host's position jumps ahead
    double firstCorrection;  // the error the clock sees at the next tick
};

class Jump : public testing::TestWithParam<JumpCase> {};

TEST_P(Jump, TheClockSlidesIntoTheNewPositionTheShorterWay) {
    ClockSession session;
    session.transport().start();
    session.run(10 * 44100);
    const int64_t jumpedAt = session.processed();
    const std::size_t firstAfter = session.edges.size();
    session.transport().jump(session.transport().beatAt(session.transport().now()) +
                             GetParam().jump);
    session.run(4 * 44100);

    ASSERT_GT(session.edgesFrom(jumpedAt).size(), 20u);
    const auto errors = edgeErrors(session.edges, firstAfter, 20, 4, GetParam().jump);
    for (std::size_t k = 0; k < errors.size(); ++k) {
        EXPECT_NEAR(errors[k], GetParam().firstCorrection * std::pow(0.9, static_cast<double>(k)),
                    1.5 * OneSampleInBeats)
            << "edge " << k << " after the jump";
    }
}

INSTANTIATE_TEST_SUITE_P(AheadAndBehind, Jump,
                         testing::Values(JumpCase{0.3, 0.3}, JumpCase{0.7, -0.3}),
                         [](const auto& testCase) {
                             return "Ahead" +
                                    std::to_string(static_cast<int>(testCase.param.jump * 10)) +
                                    "Tenths";
                         });

TEST(Lock, ADivideChangeWalksThePulsesIntoTheNewGrid) {
    ClockSession session;
    session.transport().start();
    session.run(10 * 44100);
    session.setDivide(8);
    session.run(10 * 44100);
    expectOnGrid(session.edgesFrom(18 * 44100), 1378.125);
}

TEST(Lock, TransportStartAndStopAreAnnouncedAndTheClockRunsOnWhereItStands) {
    ClockSession session;
    session.run(44100);
    const int64_t startedAt = session.processed();
    session.transport().start();
    session.run(44100);
    const int64_t stoppedAt = session.processed();
    session.transport().stop();
    session.run(3 * 44100);

    // Transport Run follows from the first tick after each change, and never resets the
    // pulses: every edge distance stays within the largest correction of the half period.
    const auto announcements = session.instance().log().withOpcode(ModuleService::OutputChanged);
    std::vector<std::pair<int32_t, intptr_t>> transportAnnouncements;
    for (const auto& call : announcements) {
        if (call.a == TransportRun) {
            transportAnnouncements.emplace_back(call.b, call.p);
        }
    }
    ASSERT_EQ(transportAnnouncements.size(), 2u);
    EXPECT_GE(transportAnnouncements[0].second, startedAt);
    EXPECT_LT(transportAnnouncements[0].second, startedAt + 2757);
    EXPECT_GE(transportAnnouncements[1].second, stoppedAt);
    EXPECT_EQ(session.transportRun[static_cast<std::size_t>(startedAt - 1)], 0.0f);
    EXPECT_EQ(session.transportRun[static_cast<std::size_t>(stoppedAt - 1)], 1.0f);
    EXPECT_EQ(session.transportRun.back(), 0.0f);
    for (std::size_t i = 1; i < session.edges.size(); ++i) {
        const int64_t distance = session.edges[i].sample - session.edges[i - 1].sample;
        EXPECT_GE(distance, 2756 - 1103) << "edge " << i;
        EXPECT_LE(distance, 2757 + 1103) << "edge " << i;
    }
    // Stopped again, the clock runs free at the host's tempo: every distance is 2756 or 2757.
    const auto free = session.edgesFrom(stoppedAt + 3 * 2757);
    for (std::size_t i = 1; i < free.size(); ++i) {
        const int64_t distance = free[i].sample - free[i - 1].sample;
        EXPECT_TRUE(distance == 2756 || distance == 2757) << "distance " << distance;
    }
}

}  // namespace
}  // namespace kx::test
