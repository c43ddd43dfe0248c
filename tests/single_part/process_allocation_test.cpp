// The audio path never touches the heap: once an instance is open, neither its process
// calls nor the deliveries of its events make a single heap call of any kind (operator new
// or delete, malloc and its family), counted at the symbol level for the whole process.
// The host's own bookkeeping (its log of calls, its buffers) is the same in every pass of
// the same script, so a first pass grows it to size and the counted pass finds it grown.
#include <gtest/gtest.h>

#include <random>

#include "tests/single_part/probe_session.h"
#include "tests/support/clock_session.h"
#include "tests/support/failing_allocator.h"

namespace kx::test {
namespace {

// The heap calls made while `work` runs.
template <class Work>
long heapCallsDuring(Work&& work) {
    const long before = heapCalls();
    work();
    return heapCalls() - before;
}

// Heap calls in process calls and in event deliveries over one script of blocks: random
// block sizes and starts, 0 to 64 events per block at random stamps (some behind the clock,
// some past the block, some at one stamp), and the given pin's values.
struct AudioPathCounts {
    long inProcess = 0;
    long inDeliveries = 0;
    std::size_t probeUpdates = 0;   // pin updates the probe reported
    std::size_t probeDeferred = 0;  // deferred calls the probe reported
};

AudioPathCounts runScript(host::SinglePartInstance& instance, int32_t pin, int32_t valueRange) {
    std::mt19937 random(11);
    AudioPathCounts counts;
    for (int block = 0; block < 2000; ++block) {
        const int32_t count = std::uniform_int_distribution<int32_t>(1, 512)(random);
        const int32_t start = std::uniform_int_distribution<int32_t>(0, 64)(random);
        const int32_t events =
            block % 10 == 0 ? 64 : std::uniform_int_distribution<int32_t>(0, 8)(random);
        for (int32_t k = 0; k < events; ++k) {
            const int32_t offset = std::uniform_int_distribution<int32_t>(-8, count + 8)(random);
            const int32_t value = std::uniform_int_distribution<int32_t>(0, valueRange)(random);
            const uint32_t time = instance.sampleClock() + static_cast<uint32_t>(offset);
            counts.inDeliveries += heapCallsDuring([&] { instance.setPin(pin, value, time); });
        }
        counts.inProcess += heapCallsDuring([&] { instance.process(start, count); });
        if (block % 100 == 99) {
            counts.probeUpdates += instance.log().count(probe::PinUpdate);
            counts.probeDeferred += instance.log().count(probe::Deferred);
            instance.log().clear();  // keeps what the log has grown to
        }
    }
    return counts;
}

void scheduleTransport(host::Transport& transport) {
    transport.schedule({20000, host::Transport::Change::Start});
    transport.schedule({60000, host::Transport::Change::Jump, 3.3});
    transport.schedule({90000, host::Transport::Change::Tempo, 97.0});
    transport.schedule({120000, host::Transport::Change::AnswerNull});
    transport.schedule({130000, host::Transport::Change::AnswerRecords});
    transport.schedule({300000, host::Transport::Change::Tempo, 1e44});
    transport.schedule({310000, host::Transport::Change::Tempo, 140.0});
}

TEST(AudioPathHeap, TheClockCallsTheHeapInNoBlockAndNoEventDelivery) {
    const long beforeMaking = heapCalls();
    host::SinglePartInstance instance(bpmClock());
    EXPECT_GT(heapCalls(), beforeMaking);  // the counter sees the instance being made
    instance.setSampleRate(48000.0f);
    instance.setBlockSize(512);
    instance.open();
    scheduleTransport(instance.transport());
    runScript(instance, PulseDivide, 24);
    scheduleTransport(instance.transport());
    const AudioPathCounts counted = runScript(instance, PulseDivide, 24);
    EXPECT_EQ(counted.inProcess, 0);
    EXPECT_EQ(counted.inDeliveries, 0);
}

// The probe schedules a deferred call whenever its gate turns on: those come from the pool
// as well.
TEST(AudioPathHeap, DeferredCallsAndEveryKindOfPinUpdateCallTheHeapNever) {
    for (int32_t pin = 0; pin < probe::PinCount; ++pin) {
        SCOPED_TRACE(pin);
        host::SinglePartInstance instance(probeModule());
        instance.setBlockSize(512);
        instance.open();
        runScript(instance, pin, 1);
        const AudioPathCounts counted = runScript(instance, pin, 1);
        EXPECT_GT(counted.probeUpdates, 1000u);
        if (pin == probe::GatePin) {
            EXPECT_GT(counted.probeDeferred, 100u);
        }
        EXPECT_EQ(counted.inProcess, 0);
        EXPECT_EQ(counted.inDeliveries, 0);
    }
}

// More events than the queue holds (8 nodes for blocks of 64) grow it at delivery; the
// block that applies them gives the nodes back without calling the heap, and the next such
// burst reuses them. The first round grows the host's log and the queue.
TEST(AudioPathHeap, EventsBeyondThePoolAreReleasedWithoutCallingTheHeap) {
    host::SinglePartInstance instance(bpmClock());
    instance.setBlockSize(64);
    instance.open();
    long inDeliveries = 0;
    long inProcess = 0;
    for (int round = 0; round < 2; ++round) {
        inDeliveries = 0;
        for (int32_t k = 0; k < 600; ++k) {
            const uint32_t time = instance.sampleClock() + static_cast<uint32_t>(k % 64);
            inDeliveries += heapCallsDuring([&] { instance.setPin(PulseDivide, 8, time); });
        }
        inProcess = heapCallsDuring([&] { instance.process(0, 64); });
        instance.log().clear();
    }
    EXPECT_EQ(inProcess, 0);
    EXPECT_EQ(inDeliveries, 0);
}

}  // namespace
}  // namespace kx::test
