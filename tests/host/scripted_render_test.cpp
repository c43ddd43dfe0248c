// The host's scripted run of a single-part plug-in: blocks, events and transport changes,
// checked on the clock's stated timing.
#include "host/measure/scripted_render.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "host/clock_analysis/pulse_edges.h"
#include "host/run/host_error.h"
#include "single_part/interface_codes.h"
#include "tests/support/block_edges.h"
#include "tests/support/plugins.h"

namespace kx::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Change = host::Transport::Change;

constexpr int32_t PulseDivide = 3;

host::RenderScript clockScript(int64_t length) {
    host::RenderScript script;
    script.length = length;
    script.pinEvents = {{0, PulseDivide, 4}};
    return script;
}

TEST(ScriptedRender, FreeRunningPulsesDoNotDependOnTheBlocks) {
    host::RenderScript fixed = clockScript(20000);
    host::RenderScript random = fixed;
    random.minBlockSize = 1;
    random.maxBlockSize = 700;
    random.seed = 5;

    std::vector<int64_t> progress;
    const host::RenderTake fixedTake = host::renderScript(bpmClock(), fixed);
    const host::RenderTake randomTake =
        host::renderScript(bpmClock(), random, [&progress](int64_t done, int64_t total) {
            EXPECT_EQ(total, 20000);
            progress.push_back(done);
        });

    ASSERT_EQ(fixedTake.outputs.size(), 3u);
    EXPECT_EQ(fixedTake.outputs[0].name, "Pulse Out");
    EXPECT_EQ(fixedTake.outputs[2].name, "Transport Run");
    EXPECT_EQ(fixedTake.outputs[0].samples.size(), 20000u);
    EXPECT_EQ(randomTake.outputs[0].samples, fixedTake.outputs[0].samples);
    // Half period 2756.25 at 120 beats per minute and divide 4.
    EXPECT_THAT(samplesOf(edgesOf(fixedTake.outputs[0].samples), 7),
                ElementsAre(0, 2757, 5513, 8269, 11025, 13782, 16538));
    EXPECT_EQ(fixedTake.outputs[1].samples.front(), 12.0f);

    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 20000);
    // Random sizes really vary, and stay within their bounds: without pin events inside a
    // block, every stretch starts a block.
    std::vector<int64_t> sizes;
    const std::vector<int64_t>& starts = randomTake.callStarts;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        sizes.push_back(starts[i + 1] - starts[i]);
    }
    ASSERT_GT(sizes.size(), 20u);
    EXPECT_TRUE(std::all_of(sizes.begin(), sizes.end(),
                            [](int64_t size) { return size >= 1 && size <= 700; }));
    EXPECT_NE(std::adjacent_find(sizes.begin(), sizes.end(), std::not_equal_to<>()), sizes.end());
}

TEST(ScriptedRender, TransportChangesApplyAtTheFirstBlockAtOrAfterTheirTime) {
    host::RenderScript script = clockScript(30000);
    script.transport = {{1000, Change::Start}, {40000, Change::Stop}};
    const host::RenderTake take = host::renderScript(bpmClock(), script);

    ASSERT_EQ(take.transport.size(), 2u);
    EXPECT_EQ(take.transport[0].appliedAt, 1024);  // blocks of 64
    EXPECT_FALSE(take.transport[1].appliedAt);     // after the end
    EXPECT_FALSE(take.beats.blockAt(1023)->playing);
    EXPECT_TRUE(take.beats.blockAt(1024)->playing);
    EXPECT_NEAR(take.beats.beatAt(1024 + 22050), 1.0, 1e-12);

    // The clock reads the transport at its ticks: Transport Run turns on at the first edge
    // after the start, and is announced with the time of that call's first sample.
    const std::vector<float>& run = take.outputs[2].samples;
    EXPECT_EQ(run[2756], 0.0f);
    EXPECT_EQ(run[2757], 1.0f);
    std::vector<std::tuple<int32_t, int32_t, intptr_t>> announced;
    for (const host::HostCall& call : take.announcements) {
        EXPECT_EQ(call.opcode, ModuleService::OutputChanged);
        announced.emplace_back(call.a, call.b, call.p);
    }
    EXPECT_THAT(announced, ElementsAre(std::make_tuple(0, 2, 0), std::make_tuple(1, 1, 0),
                                       std::make_tuple(2, 1, 2752)));
}

TEST(ScriptedRender, PinEventsSplitTheirBlockAndApplyAtTheirSample) {
    host::RenderScript script = clockScript(20000);
    script.pinEvents.push_back({10000, PulseDivide, 8});  // inside the block from 9984
    const host::RenderTake take = host::renderScript(bpmClock(), script);

    EXPECT_TRUE(std::binary_search(take.callStarts.begin(), take.callStarts.end(), 10000));
    EXPECT_TRUE(std::binary_search(take.callStarts.begin(), take.callStarts.end(), 9984));
    ASSERT_EQ(take.pinEvents.size(), 2u);

    // The edge counting down at the change keeps its distance; from its tick on the half
    // period is 1378.125.
    const std::vector<host::PulseEdge> edges = edgesOf(take.outputs[0].samples);
    EXPECT_THAT(samplesOf(edges, 5), ElementsAre(0, 2757, 5513, 8269, 11025));
    for (std::size_t i = 5; i < edges.size(); ++i) {
        const int64_t distance = edges[i].sample - edges[i - 1].sample;
        EXPECT_TRUE(distance == 1378 || distance == 1379) << "edge " << i << ": " << distance;
    }
}

TEST(ScriptedRender, RefusesWhatItCannotRun) {
    try {
        host::renderScript(probeModule(), clockScript(100));
        FAIL() << "rendered a module without audio outputs";
    } catch (const host::HostError& error) {
        EXPECT_THAT(error.what(), HasSubstr(KX_PROBE_MODULE_PATH));
        EXPECT_THAT(error.what(), HasSubstr("no audio output"));
    }
    host::RenderScript script = clockScript(100);
    script.minBlockSize = 0;
    EXPECT_THROW(host::renderScript(bpmClock(), script), host::HostError);
    script = clockScript(100);
    script.minBlockSize = 65;  // above the largest
    EXPECT_THROW(host::renderScript(bpmClock(), script), host::HostError);
}

}  // namespace
}  // namespace kx::test
