// The panel switch entered through its dispatchers, its event entry and its process entry
// with the stack misaligned, as a host that keeps only 4-byte alignment enters them: a whole
// session of both objects must run and give what an aligned one gives.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/pin_descriptor.h"
#include "host/probe/misaligned_calls.h"
#include "host/run/call_log.h"
#include "host/run/split_host.h"
#include "split/interface_codes.h"
#include "split/process_record.h"
#include "tests/alignment/misaligned_entry.h"
#include "tests/support/split_session.h"

namespace kx::test {
namespace {

constexpr int32_t PinCount = 12;

// What one session produced: the services each object asked for (opcode and pin), the
// dispatcher answers, and the twelve pins as the editor left them.
struct SwitchRun {
    std::vector<std::pair<int32_t, int32_t>> processServices;
    std::vector<std::pair<int32_t, int32_t>> editorServices;
    std::vector<int32_t> answers;
    std::array<uint32_t, PinCount> pins{};
};

std::vector<std::pair<int32_t, int32_t>> servicesOf(const host::CallLog& log) {
    std::vector<std::pair<int32_t, int32_t>> services;
    for (const host::HostCall& call : log.calls()) {
        services.emplace_back(call.opcode, call.a);
    }
    return services;
}

SwitchRun runSwitchSession(unsigned misalignment) {
    SwitchRun run;
    host::SplitInstance instance(panelSwitch());
    host::SplitProcessor& processor = instance.processor();
    host::SplitEditor& editor = instance.editor();
    const host::MisalignedCalls misalignedProcessor(processor, misalignment);
    const host::MisalignedCalls misalignedEditor(editor, misalignment);

    // The processing object: descriptors, settings, open, one event and blocks.
    for (int32_t index = 0; index <= PinCount; ++index) {
        PinDescriptor descriptor{};
        run.answers.push_back(processor.pinDescriptor(index, descriptor) ? 1 : 0);
    }
    processor.setSampleRate(48000.0f);
    processor.setBlockSize(256);
    processor.open();
    processor.sendEvent(ProcessEvent{512, ProcessEventType::Data, 3, 0x1234, 0, 0});
    for (int block = 0; block < 3; ++block) {
        processor.process(256);
    }

    // The editor object: a fresh start, then the user sets Switch 3 and then Switch 6.
    editor.open(false);
    for (const int32_t switchPin : {4, 10}) {
        editor.userSetFloat(switchPin, 1.0f);
    }
    for (int32_t pin = 0; pin < PinCount; ++pin) {
        run.pins[static_cast<std::size_t>(pin)] = static_cast<uint32_t>(instance.pins().word(pin));
    }

    run.answers.push_back(processor.dispatch(ProcessOpcode::Close));
    run.answers.push_back(editor.dispatch(EditorOpcode::Close));
    run.processServices = servicesOf(processor.log());
    run.editorServices = servicesOf(editor.log());
    return run;
}

// The session that the misaligned ones are compared with is a real one: Switch 6 and
// Panel 6 on, every other pin off, and both objects closed with 1.
TEST(SwitchMisaligned, TheAlignedSessionRunsTheSwitch) {
    const SwitchRun aligned = runSwitchSession(0);
    std::array<uint32_t, PinCount> expectedPins{};
    expectedPins[10] = std::bit_cast<uint32_t>(1.0f);
    expectedPins[11] = 1;
    EXPECT_EQ(aligned.pins, expectedPins);
    ASSERT_GE(aligned.answers.size(), 2U);
    EXPECT_EQ(aligned.answers[aligned.answers.size() - 2], 1);
    EXPECT_EQ(aligned.answers.back(), 1);
}

class SwitchMisalignedBy : public testing::TestWithParam<unsigned> {};

TEST_P(SwitchMisalignedBy, WholeSessionGivesWhatAnAlignedOneGives) {
    const SwitchRun aligned = runSwitchSession(0);
    const SwitchRun run = runSwitchSession(GetParam());
    EXPECT_EQ(run.pins, aligned.pins);
    EXPECT_EQ(run.processServices, aligned.processServices);
    EXPECT_EQ(run.editorServices, aligned.editorServices);
    EXPECT_EQ(run.answers, aligned.answers);
}

INSTANTIATE_TEST_SUITE_P(Stack, SwitchMisalignedBy, testing::ValuesIn(MisalignedBy),
                         misalignmentName);

}  // namespace
}  // namespace kx::test
