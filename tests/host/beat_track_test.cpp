// The host's beat position over a run, and where it stands on a grid.
#include "host/measure/beat_track.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kx::test {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;

// 100 samples stopped at beat 2, then playing at 100 samples per beat from 2, then a jump to
// beat 10.5 at sample 300.
host::BeatTrack sampleTrack() {
    host::BeatTrack track;
    track.append({0, 100, 2.0, 0.0, false, true});
    track.append({100, 100, 2.0, 0.01, true, true});
    track.append({200, 100, 3.0, 0.01, true, false});
    track.append({300, 100, 10.5, 0.01, true, true});
    return track;
}

TEST(BeatTrack, BeatPositionsBlockByBlock) {
    const host::BeatTrack track = sampleTrack();
    EXPECT_EQ(track.length(), 400);
    EXPECT_DOUBLE_EQ(track.beatAt(50), 2.0);  // stopped: the position holds
    EXPECT_DOUBLE_EQ(track.beatAt(150), 2.5);
    EXPECT_DOUBLE_EQ(track.beatAt(299), 3.99);
    EXPECT_DOUBLE_EQ(track.beatAt(300), 10.5);
    EXPECT_DOUBLE_EQ(track.beatAt(450), 12.0);  // the last block carried on
    ASSERT_NE(track.blockAt(250), nullptr);
    EXPECT_FALSE(track.blockAt(250)->answered);
    EXPECT_EQ(track.blockAt(400), nullptr);
    EXPECT_EQ(track.blockAt(-1), nullptr);
}

// A long run of blocks that carry the beat on at one rate keeps one stretch, so that the
// track does not grow with the run; a jump, a new tempo, a stop or a null answer starts a
// new one, and every position stays where the blocks put it.
TEST(BeatTrack, BlocksThatCarryTheBeatOnJoinOneStretch) {
    host::BeatTrack track;
    const double rate = 120.0 / (60.0 * 44100.0);
    for (int64_t first = 0; first < 64 * 10000; first += 64) {
        track.append({first, 64, static_cast<double>(first) * rate, rate, true, true});
    }
    EXPECT_EQ(track.blocks().size(), 1u);
    EXPECT_EQ(track.length(), 640000);
    EXPECT_NEAR(track.beatAt(441000), 20.0, 1e-9);

    const int64_t end = track.length();
    track.append({end, 64, 7.0, rate, true, true});                                  // a jump
    track.append({end + 64, 64, 7.0 + 64 * rate, 2 * rate, true, true});             // a new tempo
    track.append({end + 128, 64, 7.0 + 64 * rate + 128 * rate, 0.0, false, true});   // a stop
    track.append({end + 192, 64, 7.0 + 64 * rate + 128 * rate, 0.0, false, false});  // no answer
    EXPECT_EQ(track.blocks().size(), 5u);
    EXPECT_DOUBLE_EQ(track.beatAt(end), 7.0);
    EXPECT_NEAR(track.beatAt(end + 100), 7.0 + 64 * rate + 36 * 2 * rate, 1e-12);
    EXPECT_FALSE(track.blockAt(end + 200)->answered);
}

TEST(BeatTrack, CrossingsOfWholeBeatsAndOfFractions) {
    const host::BeatTrack track = sampleTrack();
    // Beats 2 and 3 at samples 100 and 200, beat 11 half way into the last block.
    EXPECT_THAT(
        track.crossings(0, 400, 1.0),
        ElementsAre(DoubleNear(100.0, 1e-9), DoubleNear(200.0, 1e-9), DoubleNear(350.0, 1e-9)));
    EXPECT_THAT(
        track.crossings(120, 180, 0.25),
        ElementsAre(DoubleNear(125.0, 1e-9), DoubleNear(150.0, 1e-9), DoubleNear(175.0, 1e-9)));
    EXPECT_TRUE(track.crossings(0, 100, 1.0).empty());  // a stopped transport crosses nothing
    EXPECT_TRUE(track.crossings(0, 400, 0.0).empty());
}

}  // namespace
}  // namespace kx::test
