// What a plug-in does when the memory it asks for cannot be had: the one thing that needed
// it is left undone, and nothing else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/probe/reported_pin_count.h"
#include "host/run/host_error.h"
#include "single_part/interface_codes.h"
#include "tests/single_part/probe_session.h"
#include "tests/support/block_edges.h"
#include "tests/support/clock_session.h"
#include "tests/support/failing_allocator.h"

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

// Before open the queue has no pool yet: its nodes come from the heap.
TEST_F(AllocationFailure, AQueueNodeThatCannotBeHadDropsThatEventOnly) {
    host::SinglePartInstance instance(probeModule());
    failNothrowAllocation();
    instance.setPin(probe::ChoicePin, 1, 0);
    instance.setPin(probe::ChoicePin, 2, 0);
    instance.open();
    instance.process(0, 16);
    const auto updates = probeReports(instance, probe::PinUpdate);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].p, 2);
}

// The pool holds 256 nodes for blocks this short. With every node in use, the next event
// comes from the heap; when the heap has none either, that one event is lost.
TEST_F(AllocationFailure, WhenThePoolIsEmptyEventsComeFromTheHeap) {
    host::SinglePartInstance instance(probeModule());
    instance.setBlockSize(16);
    instance.open();
    const long before = nothrowAllocations();
    for (int32_t value = 0; value < 300; ++value) {
        instance.setPin(probe::ChoicePin, value, instance.sampleClock() + 1000);
    }
    EXPECT_EQ(nothrowAllocations() - before, 300 - 256);
    failNothrowAllocation();
    instance.setPin(probe::ChoicePin, 300, instance.sampleClock() + 1000);
    instance.process(0, 2000);
    const auto updates = probeReports(instance, probe::PinUpdate);
    ASSERT_EQ(updates.size(), 300u);
    for (std::size_t i = 0; i < updates.size(); ++i) {
        EXPECT_EQ(updates[i].p, static_cast<intptr_t>(i));
    }
}

TEST_F(AllocationFailure, ADeferredCallThatCannotBeQueuedIsDropped) {
    host::SinglePartInstance instance(probeModule());
    instance.setBlockSize(16);
    instance.open();
    // 255 events for later and the gate's event take the pool's 256 nodes; the call that
    // the gate schedules while its event applies needs one from the heap.
    for (int32_t value = 0; value < 255; ++value) {
        instance.setPin(probe::ChoicePin, value, instance.sampleClock() + 5000);
    }
    instance.setPinNow(probe::GatePin, 1);
    failNothrowAllocation();
    instance.process(0, 64);
    EXPECT_EQ(probeReports(instance, probe::PinUpdate).size(), 1u);
    EXPECT_TRUE(probeReports(instance, probe::Deferred).empty());
    instance.process(0, 6000);
    EXPECT_EQ(probeReports(instance, probe::PinUpdate).size(), 256u);
    EXPECT_EQ(instance.dispatch(ModuleOpcode::QueueEmpty), 1);
}

TEST_F(AllocationFailure, APinTableThatCannotBeHadFallsBackOnTheDescribedPinsOrNone) {
    host::SinglePartInstance extra(probeModule());
    const host::ReportedPinCount reportedCount(extra, 8);
    failNothrowAllocation();
    extra.open();
    EXPECT_EQ(probeReports(extra, probe::TableEntry).size(), 6u);

    host::SinglePartInstance none(probeModule());
    failNothrowAllocation();
    none.open();
    EXPECT_TRUE(probeReports(none, probe::TableEntry).empty());
    none.setPinNow(probe::ChoicePin, 1);
    none.process(0, 16);
    EXPECT_TRUE(probeReports(none, probe::PinUpdate).empty());
}

TEST_F(AllocationFailure, TheClockWithoutAPinTableStillCountsButAnnouncesNothing) {
    host::SinglePartInstance instance(bpmClock());
    failNothrowAllocation();
    instance.open();
    const auto edges = edgesOfBlocks(instance, PulseOut, 6000, 64);
    EXPECT_EQ(instance.log().count(ModuleService::OutputChanged), 0u);
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[1].sample, 2757);
    EXPECT_EQ(edges[2].sample, 5513);
}

}  // namespace
}  // namespace kx::test
