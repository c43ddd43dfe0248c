// What the validator found in the clock beyond what its own tests cover, one case each, as
// a test of the clock's library through the reference host.
#include <gtest/gtest.h>

#include "common/time_info.h"
#include "host/probe/block_checker.h"
#include "host/probe/realtime_watch.h"
#include "host/probe/time_info_override.h"
#include "host/run/single_part_host.h"
#include "single_part/module_event.h"

namespace kx::test {
namespace {

// Every event the host hands over is applied inside a process call; the queue node it came
// in must not go back to the allocator there.
TEST(ClockFindings, AppliedEventsReleaseNothingInsideTheProcessCall) {
    ASSERT_TRUE(host::realtime::hooked());
    const host::SinglePartPlugin plugin(KX_BPM_CLOCK_PATH);
    host::SinglePartInstance instance(plugin);
    instance.open();
    host::realtime::reset();
    for (int block = 0; block < 20; ++block) {
        instance.setPin(3, block % 2 == 0 ? 8 : 4, instance.sampleClock() + 13);
        instance.process(0, 64);
    }
    const host::realtime::Counts counts =
        host::realtime::counts(host::realtime::AudioEntry::Process);
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.releases, 0);
    EXPECT_EQ(counts.locks + counts.sleeps, 0);
}

// Events the host hands over before open, or of a type without effect, or for a pin outside
// the table, are applied or dropped inside a process call too; their nodes must not go back
// to the allocator there either.
TEST(ClockFindings, EventsOfEveryKindReleaseNothingInsideTheProcessCall) {
    ASSERT_TRUE(host::realtime::hooked());
    const host::SinglePartPlugin plugin(KX_BPM_CLOCK_PATH);
    struct Case {
        const char* what;
        bool beforeOpen;
        ModuleEvent event;
    };
    const Case cases[] = {
        {"a pin change before open", true, {0, 0, 1, 8, 3, nullptr}},
        {"a data event before open", true, {0, 2, 1, 8, 0, nullptr}},
        {"a pin change", false, {13, 0, 1, 8, 3, nullptr}},
        {"an event of type 1", false, {13, 1, 1, 8, 3, nullptr}},
        {"a pin change to a pin outside the table", false, {13, 0, 1, 8, 99, nullptr}},
    };
    for (const int queued : {64, 1000}) {
        host::SinglePartInstance instance(plugin);
        instance.open();
        for (int event = 0; event < queued; ++event) {
            instance.setPin(3, 4, static_cast<uint32_t>(event % 60));
        }
        host::realtime::reset();
        instance.process(0, 64);
        EXPECT_EQ(host::realtime::counts(host::realtime::AudioEntry::Process).total(), 0)
            << queued << " events queued";
    }
    for (const Case& test : cases) {
        host::SinglePartInstance instance(plugin);
        if (test.beforeOpen) {
            instance.sendEvent(test.event);
            instance.open();
        } else {
            instance.open();
            instance.sendEvent(test.event);
        }
        host::realtime::reset();
        instance.process(0, 64);
        EXPECT_EQ(host::realtime::counts(host::realtime::AudioEntry::Process).total(), 0)
            << test.what;
    }
}

// A tempo so small that a tenth of it is below the smallest normal float: Tempo Out must not
// carry a subnormal value (found by the clock's fuzz target).
TEST(ClockFindings, ATinyTempoGivesNoSubnormalOutput) {
    const host::SinglePartPlugin plugin(KX_BPM_CLOCK_PATH);
    for (const double tempo : {1e-38, 1e-40, 5e-324}) {
        host::SinglePartInstance instance(plugin);
        host::TimeInfoOverride timeInfo(instance);
        const host::BlockChecker check(instance);
        instance.open();
        TimeInfo info{};
        info.tempo = tempo;
        timeInfo.set(info);
        instance.process(0, 64);
        EXPECT_EQ(check.last().subnormals, 0) << "tempo " << tempo;
        EXPECT_TRUE(check.last().clean()) << "tempo " << tempo;
    }
}

}  // namespace
}  // namespace kx::test
