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
        refuseNothrowAllocations(false);
    }
};

TEST_F(AllocationFailure, MainAnswersNullAndTheNextCallWorks) {
    failNothrowAllocation();
    EXPECT_THAT([] { host::SinglePartInstance instance(bpmClock()); },
                testing::ThrowsMessage<host::HostError>(testing::HasSubstr("made no instance")));
    host::SinglePartInstance instance(bpmClock());
    EXPECT_FALSE(instance.closed());
}

// Before open the queue has no room yet: it grows at the first delivery. When no memory
// at all can be had, that one event is lost.
TEST_F(AllocationFailure, AQueueThatCannotGrowDropsThatEventOnly) {
    host::SinglePartInstance instance(probeModule());
    refuseNothrowAllocations(true);
    instance.setPin(probe::ChoicePin, 1, 0);
    refuseNothrowAllocations(false);
    instance.setPin(probe::ChoicePin, 2, 0);
    instance.open();
    instance.process(0, 16);
    const auto updates = probeReports(instance, probe::PinUpdate);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].p, 2);
}

// The queue holds 8 nodes for blocks this short. With every node in use, a delivery grows
// it by as many as it has, by less when memory is short, and loses its event only when no
// memory can be had at all. Every event kept applies in its order.
TEST_F(AllocationFailure, WithEveryNodeInUseTheDeliveryGrowsTheQueue) {
    host::SinglePartInstance instance(probeModule());
    instance.setBlockSize(16);
    instance.open();
    const auto sendLater = [&](int32_t value) {
        const long before = nothrowAllocations();
        instance.setPin(probe::ChoicePin, value, instance.sampleClock() + 1000);
        return nothrowAllocations() - before;
    };
    int32_t sent = 0;
    long growths = 0;
    for (; sent < 8; ++sent) {
        growths += sendLater(sent);
    }
    EXPECT_EQ(growths, 0);
    EXPECT_GT(sendLater(sent++), 0);  // the 9th: room for 16 more, the least growth
    for (growths = 0; sent < 24; ++sent) {
        growths += sendLater(sent);
    }
    EXPECT_EQ(growths, 0);
    failNothrowAllocation();
    EXPECT_GT(sendLater(sent++), 1);  // a first try fails, a smaller one succeeds
    while (sent < 48) {
        sendLater(sent++);  // fills what the smaller growth gave, and grows once more
    }
    refuseNothrowAllocations(true);
    long refusedGrowths = 0;
    while (refusedGrowths == 0) {
        refusedGrowths = sendLater(sent++);
    }
    refuseNothrowAllocations(false);
    const int32_t kept = sent - 1;  // the last event, which found no node, is lost
    instance.process(0, 2000);
    const auto updates = probeReports(instance, probe::PinUpdate);
    ASSERT_EQ(updates.size(), static_cast<std::size_t>(kept));
    for (std::size_t i = 0; i < updates.size(); ++i) {
        EXPECT_EQ(updates[i].p, static_cast<intptr_t>(i));
    }
    EXPECT_EQ(instance.dispatch(ModuleOpcode::QueueEmpty), 1);
}

// A deferred call is queued inside the process call, where the queue never grows: with
// every node in use it is dropped, and nothing else is.
TEST_F(AllocationFailure, ADeferredCallWithEveryNodeInUseIsDropped) {
    host::SinglePartInstance instance(probeModule());
    instance.setBlockSize(16);
    instance.open();
    // 7 events for later and the gate's event take the queue's 8 nodes; the call that the
    // gate schedules while its event applies finds none free.
    for (int32_t value = 0; value < 7; ++value) {
        instance.setPin(probe::ChoicePin, value, instance.sampleClock() + 5000);
    }
    instance.setPinNow(probe::GatePin, 1);
    const long before = nothrowAllocations();
    instance.process(0, 64);
    EXPECT_EQ(nothrowAllocations(), before);
    EXPECT_EQ(probeReports(instance, probe::PinUpdate).size(), 1u);
    EXPECT_TRUE(probeReports(instance, probe::Deferred).empty());
    instance.process(0, 6000);
    EXPECT_EQ(probeReports(instance, probe::PinUpdate).size(), 8u);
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
