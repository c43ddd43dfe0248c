// The picture's sketch of a pulse train keeps what the picture draws in room that does not
// grow with the run: the steps inside each window, and the corrections thinned evenly.
#include "tools/kxhost/pulse_sketch.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

using tool::PulseSketch;

TEST(PulseSketch, CorrectionsAreThinnedEvenlyToTheRoom) {
    PulseSketch sketch(7);
    const int64_t count = 100000;
    for (int64_t i = 0; i < count; ++i) {
        sketch.correction(i * 10, 0.001 * static_cast<double>(i));
    }
    const std::size_t stride = sketch.correctionStride();
    EXPECT_EQ(stride, 16u);  // 100000 / 8192 rounded up to a power of two
    ASSERT_EQ(sketch.corrections().size(), (count + 15) / 16);
    for (std::size_t k = 0; k < sketch.corrections().size(); ++k) {
        ASSERT_EQ(sketch.corrections()[k].sample, static_cast<int64_t>(k * stride) * 10) << k;
    }
}

// A window opened when its moment is reached takes the steps before the moment from those
// kept back, and the later ones as they come; the level before it is the last step's.
TEST(PulseSketch, AWindowHoldsTheStepsAroundItsMoment) {
    PulseSketch sketch(7);
    for (int64_t sample = 100; sample < 1000; sample += 100) {
        sketch.edge(sample, sample % 200 == 0 ? 0.0f : 0.5f);
    }
    sketch.moment(0, 200.0);    // the start: [0, 400)
    sketch.moment(550, 200.0);  // [450, 850)
    for (int64_t sample = 1000; sample < 2000; sample += 100) {
        sketch.edge(sample, sample % 200 == 0 ? 0.0f : 0.5f);
    }
    sketch.finish(2000, 200.0);  // the end: [1600, 2000)
    ASSERT_EQ(sketch.windows().size(), 2u);
    const PulseSketch::Window& start = sketch.windows()[0];
    EXPECT_EQ(start.from, 0);
    EXPECT_EQ(start.to, 400);
    EXPECT_EQ(start.steps.size(), 3u);  // 100, 200, 300
    const PulseSketch::Window& moment = sketch.windows()[1];
    EXPECT_EQ(moment.from, 450);
    EXPECT_EQ(moment.to, 850);
    EXPECT_EQ(moment.levelBefore, 0.0f);  // the step at 400
    ASSERT_EQ(moment.steps.size(), 4u);   // 500 to 800
    EXPECT_EQ(moment.steps.front().sample, 500);
    EXPECT_EQ(moment.steps.back().sample, 800);
    EXPECT_EQ(sketch.end().from, 1600);
    EXPECT_EQ(sketch.end().levelBefore, 0.0f);  // the step at 1600 itself
    EXPECT_EQ(sketch.end().steps.size(), 3u);   // 1700 to 1900
    EXPECT_FALSE(moment.thinned || sketch.end().thinned);
}

// More steps than the room holds in a window: the first are shown, and the window says so.
TEST(PulseSketch, AWindowOfTooManyStepsSaysItIsThinned) {
    PulseSketch sketch(7);
    const auto many = static_cast<int64_t>(PulseSketch::MostSteps) * 3;
    for (int64_t sample = 1; sample <= many; ++sample) {
        sketch.edge(sample, static_cast<float>(sample % 2));
    }
    sketch.finish(many + 1, static_cast<double>(many));
    EXPECT_TRUE(sketch.end().thinned);
    EXPECT_LE(sketch.end().steps.size(), PulseSketch::MostSteps);
}

}  // namespace
}  // namespace kx::test
