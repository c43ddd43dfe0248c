// Where the host's transport reaches a beat: the first sample whose position, as the block
// holding it has it, is at the beat or past it, with changes applied at block starts.
#include "host/measure/beat_times.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/run/host_error.h"
#include "tests/support/plugins.h"

namespace kx::test {
namespace {

using testing::ElementsAreArray;
using Change = host::Transport::Change;
using Samples = std::vector<std::optional<int64_t>>;

// 120 beats per minute at 44100 Hz: a beat every 22050 samples.
host::RenderScript script(int32_t blockSize,
                          std::vector<host::Transport::ScheduledChange> changes) {
    host::RenderScript result;
    result.sampleRate = 44100.0f;
    result.tempo = 120.0;
    result.minBlockSize = blockSize;
    result.maxBlockSize = blockSize;
    result.length = 441000;
    result.transport = std::move(changes);
    return result;
}

TEST(BeatTimes, BeatsBecomeTheFirstSampleTheTransportReachesThem) {
    struct Case {
        const char* what;
        host::RenderScript script;
        std::vector<host::BeatTimedChange> changes;
        std::vector<double> beats;
        Samples changeSamples;
        Samples beatSamples;
    };
    const Case cases[] = {
        {"started at the first sample, beat 4 is 2 s in",
         script(64, {{0, Change::Start}}),
         {},
         {0.0, 0.5, 4.0},
         {},
         {0, 11025, 88200}},
        // A start at 1 s applies at the first block at or after it: 690 x 64 = 44160.
        {"started at 1 s in blocks of 64",
         script(64, {{44100, Change::Start}}),
         {},
         {4.0},
         {},
         {44160 + 88200}},
        {"stopped, the transport stands on beat 0 and reaches nothing further",
         script(64, {}),
         {},
         {0.0, 1.0},
         {},
         {0, std::nullopt}},
        // Beat 2 at 44100, a block start; then 2 beats at 60 beats per minute, 88200 samples.
        {"a tempo change before the beat",
         script(100, {{0, Change::Start}, {44100, Change::Tempo, 60.0}}),
         {},
         {1.0, 4.0},
         {},
         {22050, 132300}},
        // The jump at 0.5 s applies at 22100 and lands on beat 10: beat 4 is reached there,
        // beat 12 two beats later.
        {"a jump forward reaches every beat up to where it lands",
         script(100, {{0, Change::Start}, {22050, Change::Jump, 10.0}}),
         {},
         {4.0, 12.0},
         {},
         {22100, 22100 + 44100}},
        // The jump back to 0 applies at 88200 before the block plays, so beat 4 is not
        // reached there but 4 beats after; beat 3 was reached before and stays.
        {"a jump backwards takes no beat back",
         script(100, {{0, Change::Start}, {88200, Change::Jump, 0.0}}),
         {},
         {3.0, 4.0, 5.0},
         {},
         {66150, 88200 + 88200, 88200 + 110250}},
        {"a stop holds the position short of the beat",
         script(100, {{0, Change::Start}, {44100, Change::Stop}}),
         {},
         {2.0, 2.5},
         {},
         {44100, std::nullopt}},
        // Beat 2 is reached at 44100, inside the block from 44096; the tempo change applies
        // at 44160, where the position is 2 + 60/22050, and beat 4 comes 88200 - 120 samples
        // after at 60 beats per minute.
        {"a change timed by a beat applies at the next block start",
         script(64, {{0, Change::Start}}),
         {{2.0, Change::Tempo, 60.0}},
         {4.0},
         {44100},
         {44160 + 88080}},
        // The jump at beat 2 (44100, a block start) lands on 10: the tempo change at beat 8
        // is reached at the same block start and applies there too.
        {"a jump timed by a beat reaches the changes it jumps over",
         script(100, {{0, Change::Start}}),
         {{8.0, Change::Tempo, 60.0}, {2.0, Change::Jump, 10.0}},
         {11.0},
         {44100, 44100},
         {44100 + 44100}},
        {"a start timed by beat 0 applies at the first sample",
         script(64, {}),
         {{0.0, Change::Start}},
         {4.0},
         {0},
         {88200}},
    };
    for (const Case& c : cases) {
        const host::BeatSamples found = host::findBeatSamples(c.script, c.changes, c.beats);
        EXPECT_THAT(found.changes, ElementsAreArray(c.changeSamples)) << c.what;
        EXPECT_THAT(found.beats, ElementsAreArray(c.beatSamples)) << c.what;
    }
}

TEST(BeatTimes, ABeatNeverReachedIsSaidInOneLine) {
    struct Case {
        host::RenderScript script;
        double beat;
        const char* message;
    };
    host::RenderScript twentySeconds = script(64, {{0, Change::Start}});
    twentySeconds.length = 882000;
    const Case cases[] = {
        {twentySeconds, 64.0, "beat 64 is never reached: the render ends at beat 40"},
        // Beat 40 would be the sample just past the last.
        {twentySeconds, 40.0, "beat 40 is never reached: the render ends just before it"},
        // Beat 18 at 396900 is where the jump back applies; the last sample before is
        // 18 - 1/22050.
        {script(100, {{0, Change::Start}, {396900, Change::Jump, 1.0}}), 19.0,
         "beat 19 is never reached: the transport gets no further than beat 18"},
        {script(64, {{0, Change::Jump, 3.0}}), 4.0,
         "beat 4 is never reached: the transport never plays and gets no further than beat 3"},
    };
    for (const Case& c : cases) {
        const std::vector<double> beats{c.beat};
        const host::BeatSamples found = host::findBeatSamples(c.script, {}, beats);
        EXPECT_EQ(found.beats.front(), std::nullopt) << c.message;
        EXPECT_EQ(found.neverReached(c.beat), c.message);
    }
}

TEST(BeatTimes, AScriptTheHostCannotRunIsRefused) {
    host::RenderScript noBlocks = script(0, {});
    EXPECT_THROW(host::findBeatSamples(noBlocks, {}, {}), host::HostError);
}

// The samples found must be where the render's own transport gets to the beats, with
// random blocks: the render's beat track is the judge.
TEST(BeatTimes, TheRenderReachesTheBeatsWhereTheyWereFound) {
    host::RenderScript run = script(1, {{1000, Change::Start}});
    run.minBlockSize = 1;
    run.maxBlockSize = 700;
    run.seed = 7;
    run.length = 400000;
    run.pinEvents = {{0, 3, 4}};
    const std::vector<host::BeatTimedChange> changes = {
        {3.0, Change::Tempo, 97.0}, {6.0, Change::Jump, 1.5}, {7.0, Change::Stop}};
    const std::vector<double> beats = {2.25, 4.0, 6.5};
    const host::BeatSamples found = host::findBeatSamples(run, changes, beats);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        ASSERT_TRUE(found.changes[i]) << i;
        run.transport.push_back(
            {static_cast<uint64_t>(*found.changes[i]), changes[i].change, changes[i].value});
    }
    const host::RenderTake take = host::renderScript(bpmClock(), run);
    const host::BeatTrack& track = take.beats;

    // Within a rounding of the track's own arithmetic: a sample is 1/20000 beat or more.
    constexpr double Rounding = 1e-9;
    auto expectFirstAt = [&track](double beat, int64_t sample) {
        EXPECT_GE(track.beatAt(sample), beat - Rounding) << "beat " << beat;
        for (int64_t earlier = 0; earlier < sample; ++earlier) {
            ASSERT_LT(track.beatAt(earlier), beat + Rounding)
                << "beat " << beat << " already at " << earlier;
        }
    };
    for (std::size_t i = 0; i < beats.size(); ++i) {
        ASSERT_TRUE(found.beats[i]) << beats[i];
        expectFirstAt(beats[i], *found.beats[i]);
    }
    // Beat 4 comes again after the jump back from 6 to 1.5, but it was reached before;
    // beats 6.5 and 7 only after the jump.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        expectFirstAt(changes[i].beat, *found.changes[i]);
    }
    EXPECT_FALSE(track.blocks().back().playing);
}

}  // namespace
}  // namespace kx::test
