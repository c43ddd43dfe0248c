// What a plug-in does when the memory it asks for cannot be had: the one thing that needed
// it is left undone, and nothing else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/host_error.h"
#include "single_part/opcodes.h"
#include "tests/bpm_clock/clock_session.h"
#include "tests/single_part/failing_allocator.h"
#include "tests/single_part/probe_session.h"

namespace kx::test {
namespace {

class AllocationFailure : public testing::Test {
protected:
    void TearDown() override {
        EXPECT_FALSE(allocationFailurePending()) << "the planned failure never came";
        failNothrowAllocation(-1);
    }
};

TEST_F(AllocationFailure, MainAnswersNullAndTheNextCallWorks) {
    failNothrowAllocation();
    EXPECT_THAT([] { host::SinglePartInstance instance(bpmClock()); },
                testing::ThrowsMessage<host::HostError>(testing::HasSubstr("made no instance")));
    host::SinglePartInstance instance(bpmClock());
    EXPECT_FALSE(instance.closed());
}

TEST_F(AllocationFailure, AQueueNodeThatCannotBeHadDropsThatEventOnly) {
    host::SinglePartInstance instance(probeModule());
    instance.open();
    failNothrowAllocation();
    instance.setPinNow(probe::ChoicePin, 1);
    instance.setPinNow(probe::ChoicePin, 2);
    instance.process(16);
    const auto updates = probeReports(instance, probe::PinUpdate);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].p, 2);
}

TEST_F(AllocationFailure, ADeferredCallThatCannotBeQueuedIsDropped) {
    for (int skipped : {0, 1}) {  // the call itself, then its queue node
        SCOPED_TRACE(skipped);
        host::SinglePartInstance instance(probeModule());
        instance.open();
        instance.setPinNow(probe::GatePin, 1);
        failNothrowAllocation(skipped);
        instance.process(64);
        EXPECT_EQ(probeReports(instance, probe::PinUpdate).size(), 1u);
        EXPECT_TRUE(probeReports(instance, probe::Deferred).empty());
        EXPECT_EQ(instance.dispatch(ModuleOpcode::QueueEmpty), 1);
    }
}

TEST_F(AllocationFailure, APinTableThatCannotBeHadFallsBackOnTheDescribedPinsOrNone) {
    host::SinglePartInstance extra(probeModule());
    extra.setReportedPinCount(8);
    failNothrowAllocation();
    extra.open();
    EXPECT_EQ(probeReports(extra, probe::TableEntry).size(), 6u);

    host::SinglePartInstance none(probeModule());
    failNothrowAllocation();
    none.open();
    EXPECT_TRUE(probeReports(none, probe::TableEntry).empty());
    none.setPinNow(probe::ChoicePin, 1);
    none.process(16);
    EXPECT_TRUE(probeReports(none, probe::PinUpdate).empty());
}

TEST_F(AllocationFailure, TheClockWithoutAPinTableStillCountsButAnnouncesNothing) {
    host::SinglePartInstance instance(bpmClock());
    failNothrowAllocation();
    instance.open();
    float level = 0.0f;
    std::vector<host::PulseEdge> edges;
    for (int64_t done = 0; done < 6000; done += 64) {
        instance.process(64);
        host::appendEdges(instance.output(PulseOut), done, level, edges);
    }
    EXPECT_EQ(instance.log().count(ModuleService::OutputChanged), 0u);
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[1].sample, 2757);
    EXPECT_EQ(edges[2].sample, 5513);
}

}  // namespace
}  // namespace kx::test
