// The audio path allocates nothing: the clock's process calls, with events and transport
// changes between them, never ask for memory.
#include <gtest/gtest.h>

#include "tests/bpm_clock/clock_session.h"
#include "tests/single_part/failing_allocator.h"
#include "tests/support/plugins.h"

namespace kx::test {
namespace {

TEST(ProcessAllocation, TheClockAllocatesNothingWhileItProcesses) {
    host::SinglePartInstance instance(bpmClock());
    instance.setSampleRate(48000.0f);
    instance.open();
    instance.transport().schedule({20000, host::Transport::Change::Start});
    instance.transport().schedule({60000, host::Transport::Change::Jump, 3.3});
    instance.transport().schedule({90000, host::Transport::Change::Tempo, 97.0});
    instance.transport().schedule({120000, host::Transport::Change::AnswerNull});
    instance.transport().schedule({130000, host::Transport::Change::AnswerRecords});
    long duringProcess = 0;
    for (uint32_t block = 0; block < 3000; ++block) {
        if (block % 700 == 0) {
            instance.setPin(3, block % 1400 == 0 ? 8 : 3, instance.sampleClock() + 17);
        }
        const long before = nothrowAllocations();
        instance.process(64);
        duringProcess += nothrowAllocations() - before;
    }
    EXPECT_GT(nothrowAllocations(), 0);  // the events were queued through this allocator
    EXPECT_EQ(duringProcess, 0);
}

}  // namespace
}  // namespace kx::test
