// The single-part event queue: events are applied at their own sample, and a block is
// processed in stretches between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/probe/guarded_records.h"
#include "single_part/interface_codes.h"
#include "tests/single_part/probe_session.h"

namespace kx::test {
namespace {

// The probe's reports as short lines, relative to the clock at which the test began.
class EventQueue : public testing::Test {
protected:
    void SetUp() override {
        instance.setSampleClock(Origin);
        instance.open();
        instance.log().clear();
    }

    void send(uint32_t offset, int32_t type, int32_t a, int32_t b, intptr_t target) {
        instance.sendEvent(ModuleEvent{Origin + offset, type, a, b, target, nullptr});
    }

    void setChoice(uint32_t offset, int32_t value) {
        send(offset, EventType::PinUpdate, PinState::ChangedOnce, value, probe::ChoicePin);
    }

    std::vector<std::string> reports() {
        std::vector<std::string> lines;
        for (const host::HostCall& call : probeReports(instance)) {
            switch (call.opcode) {
            case probe::Process:
                lines.push_back("process " + std::to_string(call.a) + "+" + std::to_string(call.b) +
                                " @" + std::to_string(static_cast<uint32_t>(call.p) - Origin));
                break;
            case probe::PinUpdate:
                lines.push_back("pin " + std::to_string(call.a) + "=" + std::to_string(call.p) +
                                " @" + std::to_string(static_cast<uint32_t>(call.f) - Origin));
                break;
            case probe::Data:
                lines.push_back("data " + std::to_string(call.a) + "," + std::to_string(call.b) +
                                " @" + std::to_string(static_cast<uint32_t>(call.p) - Origin));
                break;
            case probe::Deferred:
                lines.push_back("deferred @" +
                                std::to_string(static_cast<uint32_t>(call.p) - Origin));
                break;
            default:
                break;
            }
        }
        instance.log().clear();
        return lines;
    }

    bool queueEmpty() { return instance.dispatch(ModuleOpcode::QueueEmpty) == 1; }

    static constexpr uint32_t Origin = 1000;
    host::SinglePartInstance instance{probeModule()};
};

using Lines = std::vector<std::string>;

TEST_F(EventQueue, ABlockIsSplitAtEachEventsSample) {
    setChoice(40, 5);
    instance.process(0, 96);
    EXPECT_EQ(reports(), (Lines{"process 0+40 @0", "pin 0=5 @40", "process 40+56 @40"}));
    instance.process(0, 16);
    EXPECT_EQ(reports(), (Lines{"process 0+16 @96"}));
}

TEST_F(EventQueue, EqualStampsApplyInTheOrderTheyArrived) {
    setChoice(10, 1);
    setChoice(10, 2);
    setChoice(5, 3);
    instance.process(0, 64);
    EXPECT_EQ(reports(), (Lines{"process 0+5 @0", "pin 0=3 @5", "process 5+5 @5", "pin 0=1 @10",
                                "pin 0=2 @10", "process 10+54 @10"}));
}

TEST_F(EventQueue, AnEventAtTheCurrentClockAppliesBeforeAnySample) {
    setChoice(0, 7);
    instance.process(0, 64);
    EXPECT_EQ(reports(), (Lines{"pin 0=7 @0", "process 0+64 @0"}));
}

TEST_F(EventQueue, AnEventAtOrAfterTheBlocksEndWaitsForItsBlock) {
    setChoice(64, 7);
    instance.process(0, 64);
    EXPECT_EQ(reports(), (Lines{"process 0+64 @0"}));
    EXPECT_FALSE(queueEmpty());
    instance.process(0, 64);
    EXPECT_EQ(reports(), (Lines{"pin 0=7 @64", "process 0+64 @64"}));
    EXPECT_TRUE(queueEmpty());
}

TEST_F(EventQueue, AnEmptyBlockAppliesEveryEventAndLeavesTheClock) {
    setChoice(10, 1);
    setChoice(5000, 2);
    instance.process(0, 0);
    EXPECT_EQ(reports(), (Lines{"pin 0=1 @0", "pin 0=2 @0", "process 0+0 @0"}));
    instance.process(0, 16);
    EXPECT_EQ(reports(), (Lines{"process 0+16 @0"}));
}

TEST_F(EventQueue, UnknownTypesAreDroppedAndDataEventsReachTheModule) {
    send(3, 1, 9, 9, 0);
    send(4, 7, 9, 9, 0);
    send(6, EventType::Data, 11, 0x10005, 0);  // only the low 16 bits of b are the data
    EXPECT_FALSE(queueEmpty());
    instance.process(0, 16);
    const Lines lines = reports();
    const Lines expected{"process 0+3 @0", "process 3+1 @3", "process 4+2 @4", "data 11,5 @6",
                         "process 6+10 @6"};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(queueEmpty());
}

TEST_F(EventQueue, ACallTheModuleSchedulesWhileAnEventAppliesRunsInTheSameBlock) {
    send(20, EventType::PinUpdate, PinState::ChangedOnce, 1, probe::GatePin);
    instance.process(0, 96);
    EXPECT_EQ(reports(), (Lines{"process 0+20 @0", "pin 1=1 @20", "process 20+10 @20",
                                "deferred @30", "process 30+66 @30"}));
}

TEST_F(EventQueue, TheHostCannotQueueADeferredCall) {
    send(0, EventType::DeferredCall, 0, 0, 0x1234);
    EXPECT_TRUE(queueEmpty());
    instance.process(0, 16);
    EXPECT_EQ(reports(), (Lines{"process 0+16 @0"}));
}

TEST_F(EventQueue, AnOverdueEventAppliesAtOnceWithoutAWrappedRun) {
    instance.process(0, 1000);
    reports();
    setChoice(500, 4);  // stamped 500 samples before the module's clock
    instance.process(0, 64);
    EXPECT_EQ(reports(), (Lines{"pin 0=4 @1000", "process 0+64 @1000"}));
}

TEST_F(EventQueue, ANegativeCountProcessesNothingAndAppliesNothing) {
    setChoice(0, 4);
    instance.process(0, -5);
    EXPECT_TRUE(reports().empty());
    EXPECT_FALSE(queueEmpty());
    instance.process(0, 16);
    EXPECT_EQ(reports(), (Lines{"pin 0=4 @0", "process 0+16 @0"}));
}

TEST_F(EventQueue, EventsForPinsOutsideTheTableAreReleasedWithoutEffect) {
    for (intptr_t target : {6, 99, -1}) {
        send(0, EventType::PinUpdate, PinState::ChangedOnce, 1, target);
    }
    instance.process(0, 16);
    EXPECT_EQ(reports(), (Lines{"process 0+16 @0"}));
    EXPECT_TRUE(queueEmpty());
}

// However the events arrive (in time order, reversed, shuffled, with repeated stamps), they
// are applied in time order, and those with one stamp in the order they arrived.
TEST_F(EventQueue, EveryArrivalOrderIsAppliedInTimeOrder) {
    std::mt19937 random(7);
    std::vector<uint32_t> inOrder;
    for (uint32_t k = 0; k < 300; ++k) {
        inOrder.push_back(k / 3 * 2);  // three events per stamp
    }
    std::vector<uint32_t> reversed(inOrder.rbegin(), inOrder.rend());
    std::vector<uint32_t> shuffled = inOrder;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    for (const auto* stamps : {&inOrder, &reversed, &shuffled}) {
        std::vector<std::pair<uint32_t, int32_t>> expected;
        const uint32_t blockStart = instance.sampleClock() - Origin;
        for (std::size_t arrival = 0; arrival < stamps->size(); ++arrival) {
            const auto value = static_cast<int32_t>(arrival);
            setChoice(blockStart + (*stamps)[arrival], value);
            expected.emplace_back((*stamps)[arrival], value);
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        instance.process(0, 256);
        std::vector<int32_t> applied;
        for (const host::HostCall& call : probeReports(instance, probe::PinUpdate)) {
            applied.push_back(static_cast<int32_t>(call.p));
        }
        instance.log().clear();
        ASSERT_EQ(applied.size(), expected.size());
        for (std::size_t i = 0; i < applied.size(); ++i) {
            EXPECT_EQ(applied[i], expected[i].second) << "event " << i;
        }
    }
}

// Events arriving between blocks while others wait, some overdue, some for later blocks,
// many on one stamp, across the wrap of the clock: each block applies exactly the events
// stamped before its end, earliest first and those of one stamp in their arrival order,
// as a stable sort by distance from the block's first sample says.
TEST(EventQueueOverBlocks, WaitingAndNewEventsApplyInTimeThenArrivalOrder) {
    host::SinglePartInstance instance(probeModule());
    instance.setSampleClock(0xFFFF0000u);
    instance.setBlockSize(64);
    instance.open();
    std::mt19937 random(3);
    std::vector<std::pair<uint32_t, int32_t>> waiting;  // stamp, value
    int32_t value = 0;
    for (int block = 0; block < 400; ++block) {
        const uint32_t clock = instance.sampleClock();
        const int32_t count = std::uniform_int_distribution<int32_t>(0, 300)(random);
        const int32_t events = std::uniform_int_distribution<int32_t>(0, 40)(random);
        for (int32_t k = 0; k < events; ++k) {
            const int32_t offset = std::uniform_int_distribution<int32_t>(-50, 700)(random) / 4 * 4;
            const uint32_t time = clock + static_cast<uint32_t>(offset);
            instance.setPin(probe::ChoicePin, value, time);
            waiting.emplace_back(time, value++);
        }
        const auto distance = [clock](uint32_t time) { return static_cast<int32_t>(time - clock); };
        std::stable_sort(waiting.begin(), waiting.end(), [&](const auto& x, const auto& y) {
            return distance(x.first) < distance(y.first);
        });
        const auto due = std::partition_point(waiting.begin(), waiting.end(), [&](const auto& e) {
            return count == 0 || distance(e.first) < count;
        });
        std::vector<int32_t> expected;
        for (auto e = waiting.begin(); e != due; ++e) {
            expected.push_back(e->second);
        }
        waiting.erase(waiting.begin(), due);
        instance.process(0, count);
        std::vector<int32_t> applied;
        for (const host::HostCall& call : probeReports(instance, probe::PinUpdate)) {
            applied.push_back(static_cast<int32_t>(call.p));
        }
        instance.log().clear();
        ASSERT_EQ(applied, expected) << "block " << block;
        EXPECT_EQ(instance.dispatch(ModuleOpcode::QueueEmpty), waiting.empty() ? 1 : 0);
    }
}

// A host that restores a patch's pin values before it opens the instance: the values are
// queued and reach the pins in the first block; what still has no pin is released.
TEST(EventQueueBeforeOpen, EventsHandedOverBeforeOpenApplyInTheFirstBlock) {
    host::SinglePartInstance instance(probeModule());
    instance.setPin(probe::ChoicePin, 3, 0);
    instance.setPin(99, 1, 0);
    instance.sendEvent(ModuleEvent{0, EventType::DeferredCall, 0, 0, 0x1234, nullptr});
    EXPECT_EQ(instance.dispatch(ModuleOpcode::QueueEmpty), 0);
    instance.open();
    instance.process(0, 16);
    const auto updates = probeReports(instance, probe::PinUpdate);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].a, probe::ChoicePin);
    EXPECT_EQ(updates[0].p, 3);
    EXPECT_TRUE(probeReports(instance, probe::Deferred).empty());
    EXPECT_EQ(instance.dispatch(ModuleOpcode::QueueEmpty), 1);
}

// The host's record is 20 bytes; the module's node is larger. Handed over so that the byte
// after the record cannot be read, the event must still arrive. Runs in a child, where a read
// past the record faults instead of ending the test program.
TEST(EventQueueHostRecord, AnEventIsCopiedAsTheHostsTwentyBytes) {
    const auto inChild = [&] {
        host::SinglePartInstance instance(probeModule());
        const host::GuardedRecords guarded(instance);
        instance.open();
        instance.sendEvent(ModuleEvent{instance.sampleClock(), EventType::PinUpdate,
                                       PinState::ChangedOnce, 5, probe::ChoicePin, nullptr});
        instance.process(0, 16);
        const auto updates = probeReports(instance, probe::PinUpdate);
        std::_Exit(updates.size() == 1 && updates[0].p == 5 ? 0 : 3);
    };
    EXPECT_EXIT(inChild(), testing::ExitedWithCode(0), "");
}

// The sample clock is 32 bits and wraps; stamps are compared by their signed distance from
// the clock, so a block that spans the wrap is split where its events fall.
TEST(EventQueueAtTheWrap, EventsEitherSideOfTheWrapApplyAtTheirSamples) {
    host::SinglePartInstance instance(probeModule());
    instance.setSampleClock(0xFFFFFFF0u);
    instance.open();
    instance.setPin(probe::ChoicePin, 2, 5);            // 21 samples in, after the wrap
    instance.setPin(probe::ChoicePin, 1, 0xFFFFFFF8u);  // 8 samples in, before it
    instance.setPin(probe::ChoicePin, 3, 0xFFFFFFE0u);  // overdue: applies at once
    instance.process(0, 64);
    std::vector<std::string> lines;
    for (const host::HostCall& call : probeReports(instance)) {
        if (call.opcode == probe::Process) {
            lines.push_back("process " + std::to_string(call.a) + "+" + std::to_string(call.b));
        } else if (call.opcode == probe::PinUpdate) {
            lines.push_back("pin " + std::to_string(call.p));
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"pin 3", "process 0+8", "pin 1", "process 8+13",
                                               "pin 2", "process 21+43"}));
    EXPECT_EQ(instance.dispatch(ModuleOpcode::QueueEmpty), 1);
}

}  // namespace
}  // namespace kx::test
