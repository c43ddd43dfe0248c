// What the split framework does when the memory it asks for cannot be had: the one thing
// that needed it is left undone, and nothing else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/run/host_error.h"
#include "split/interface_codes.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/split_session.h"

namespace kx::test {
namespace {

using namespace splitprobe;

class SplitAllocationFailure : public testing::Test {
protected:
    void TearDown() override {
        EXPECT_FALSE(allocationFailurePending()) << "the planned failure never came";
        failNothrowAllocation(-1);
    }
};

TEST_F(SplitAllocationFailure, MakeModuleAnswersNullForEitherKind) {
    failNothrowAllocation();
    EXPECT_THAT(
        [] { host::SplitProcessor processor(panelSwitch()); },
        testing::ThrowsMessage<host::HostError>(testing::HasSubstr("made no processing object")));
    failNothrowAllocation();
    host::SplitPinStore store;
    EXPECT_THAT(
        [&store] { host::SplitEditor editor(panelSwitch(), store); },
        testing::ThrowsMessage<host::HostError>(testing::HasSubstr("made no editor object")));
    host::SplitProcessor processor(panelSwitch());
    EXPECT_FALSE(processor.closed());
}

TEST_F(SplitAllocationFailure, APinTableThatCannotBeHadLeavesNoTable) {
    host::SplitProcessor processor(splitProbe(), {.moduleIndex = Layout::Datatypes});
    processor.describePins();
    processor.log().clear();
    failNothrowAllocation();
    processor.open();
    EXPECT_TRUE(processor.log().withOpcode(TableEntry).empty());
    EXPECT_EQ(processor.log().count(DescriptorAsked), 1u);
    EXPECT_EQ(processor.log().count(ProcessService::AudioBuffer), 0u);
    processor.sendEvent(ProcessEvent{0, ProcessEventType::PinUpdate, 1, 0, 0, 0});
    EXPECT_TRUE(processor.log().withOpcode(PinUpdate).empty());
}

TEST_F(SplitAllocationFailure, ATextThatCannotBeCopiedIsEmpty) {
    host::SplitInstance instance(splitProbe(), Layout::ThreeKept);
    instance.pins().setText(0, "narrow");
    instance.pins().setWideText(0, u"wide");
    EditorCommand command{};
    command.operation = EditorOperation::GetText;
    failNothrowAllocation();
    EXPECT_EQ(run(instance.editor(), command).textLength, 0);

    command.operation = EditorOperation::GetWideText;
    failNothrowAllocation();
    EXPECT_EQ(run(instance.editor(), command).wideLength, 0);
    EXPECT_EQ(instance.editor().log().count(EditorService::GetWideText), 1u);

    EXPECT_EQ(run(instance.editor(), command).wideLength, 4);  // the next one works
}

// The audio path never touches the heap: the switch's process calls and its pin-change
// notices through the editor dispatcher (twelve host writes each), and a probe's blocks with
// their event deliveries and the events handed back in them, make no heap call of any kind
// once open, counted at the symbol level. A first pass grows the host's logs to size.
TEST(SplitProcessAllocation, BlocksEventsAndPinChangesCallTheHeapNever) {
    const long beforeMaking = heapCalls();
    host::SplitInstance panel(panelSwitch());
    host::SplitProcessor probe(splitProbe(), {.moduleIndex = splitprobe::Layout::RepeatingLast});
    EXPECT_GT(heapCalls(), beforeMaking);  // the counter sees both being made
    panel.open(false);
    probe.open();
    command(probe, splitprobe::Command::BindA);
    long duringAudioPath = 0;
    std::size_t deferred = 0;
    std::size_t editorCalls = 0;
    const auto during = [&duringAudioPath](const auto& work) {
        const long before = heapCalls();
        work();
        duringAudioPath += heapCalls() - before;
    };
    for (int pass = 0; pass < 2; ++pass) {
        duringAudioPath = 0;
        for (int block = 0; block < 500; ++block) {
            if (block % 50 == 0) {
                command(probe, splitprobe::Command::Schedule,
                        static_cast<intptr_t>(probe.sampleClock() + 70));
                during([&] {
                    probe.sendEvent(
                        ProcessEvent{probe.sampleClock(), ProcessEventType::PinUpdate, 1, 0, 1, 0});
                });
            }
            during([&] { panel.editor().press(block % 6 * 2); });
            during([&] { panel.processor().process(64); });
            during([&] { probe.process(64); });
            if (block % 100 == 99) {
                deferred += probe.log().count(splitprobe::Deferred);
                editorCalls += panel.editor().log().calls().size();
                panel.editor().log().clear();  // keeps what the log has grown to
                panel.processor().log().clear();
                probe.log().clear();
            }
        }
    }
    EXPECT_EQ(deferred, 20u);
    EXPECT_GE(editorCalls, 2u * 500u * 12u);  // every press wrote twelve pins
    EXPECT_EQ(duringAudioPath, 0);
}

}  // namespace
}  // namespace kx::test
