// The panel switch entered through every entry with the stack misaligned, as a host that
// keeps only 4-byte alignment enters it: a whole session of both objects must run and give
// what an aligned one gives.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/host_callback.h"
#include "common/module_properties.h"
#include "common/pin_descriptor.h"
#include "host/run/plugin_library.h"
#include "split/editor_record.h"
#include "split/interface_codes.h"
#include "split/process_record.h"
#include "tests/alignment/misaligned_entry.h"

namespace kx::test {
namespace {

constexpr int32_t PinCount = 12;

// What one session produced: the services each object asked for (opcode and pin), the
// dispatcher answers, and the twelve pins as the editor left them.
struct SwitchRun {
    std::vector<std::pair<int32_t, int32_t>> processServices;
    std::vector<std::pair<int32_t, int32_t>> editorServices;
    std::vector<uint32_t> answers;
    std::array<uint32_t, PinCount> pins{};
};

SwitchRun* activeRun = nullptr;

KX_TEST_HOST_ENTRY int32_t KX_CDECL answerProcess(void* /*record*/, int32_t opcode, int32_t a,
                                                  int32_t /*b*/, intptr_t /*p*/,
                                                  float /*f*/) noexcept {
    activeRun->processServices.emplace_back(opcode, a);
    return opcode == ProcessService::PinCount ? PinCount : 0;
}

// The host's pin store: switch inputs (even pins) hold a float's bits, panel outputs 1 or 0.
KX_TEST_HOST_ENTRY int32_t KX_CDECL answerEditor(void* /*record*/, int32_t opcode, int32_t a,
                                                 int32_t b, intptr_t p, float f) noexcept {
    activeRun->editorServices.emplace_back(opcode, a);
    if (a < 0 || a >= PinCount) {
        return 0;
    }
    uint32_t& pin = activeRun->pins[static_cast<std::size_t>(a)];
    if (opcode == EditorService::GetValue) {
        *reinterpret_cast<uint32_t*>(p) = pin;
    } else if (opcode == EditorService::SetValue) {
        pin = a % 2 == 0 ? std::bit_cast<uint32_t>(f) : static_cast<uint32_t>(b);
    }
    return 0;
}

SwitchRun runSwitchSession(unsigned misalignment) {
    SwitchRun run;
    activeRun = &run;
    const host::PluginLibrary library(KX_PANEL_SWITCH_PATH);
    void* getModuleProperties = library.requireSymbol("getModuleProperties");
    void* makeModule = library.requireSymbol("makeModule");
    const auto call = [&](auto entry, auto... arguments) {
        run.answers.push_back(enter(entry, misalignment, arguments...));
        return run.answers.back();
    };

    ModuleProperties properties{};
    call(getModuleProperties, 0, &properties);
    auto* process = reinterpret_cast<ProcessRecord*>(
        call(makeModule, 0, ModuleKind::Process, static_cast<HostCallback>(&answerProcess), 7U));
    auto* editor = reinterpret_cast<EditorRecord*>(
        call(makeModule, 0, ModuleKind::Editor, static_cast<HostCallback>(&answerEditor), 8U));
    EXPECT_NE(process, nullptr);
    EXPECT_NE(editor, nullptr);
    if (process == nullptr || editor == nullptr) {
        activeRun = nullptr;
        return run;
    }
    const auto dispatchProcess = process->dispatch;
    const auto dispatchEditor = editor->dispatch;

    // The processing object: descriptors, settings, open, blocks and one event.
    std::array<PinDescriptor, PinCount + 1> pins{};
    for (int32_t index = 0; index <= PinCount; ++index) {
        call(dispatchProcess, process, ProcessOpcode::GetPinDescriptor, index, 0,
             &pins[static_cast<std::size_t>(index)], 0.0f);
    }
    call(dispatchProcess, process, ProcessOpcode::SetSampleRate, 0, 0, nullptr, 48000.0f);
    call(dispatchProcess, process, ProcessOpcode::SetBlockSize, 0, 256, nullptr, 0.0f);
    call(dispatchProcess, process, ProcessOpcode::Open, 0, 0, nullptr, 0.0f);
    ProcessEvent data{512, ProcessEventType::Data, 3, 0x1234, 0, 0};
    call(process->event, process->owner, &data);
    for (int block = 0; block < 3; ++block) {
        call(process->process, process->owner);
    }

    // The editor object: a fresh start, then the user sets Switch 3 and then Switch 6.
    call(dispatchEditor, editor, EditorOpcode::Open, 0, 0, nullptr, 0.0f);
    for (const int32_t switchPin : {4, 10}) {
        run.pins[static_cast<std::size_t>(switchPin)] = std::bit_cast<uint32_t>(1.0f);
        call(dispatchEditor, editor, EditorOpcode::PinChange, switchPin, 0, nullptr, 0.0f);
    }

    call(dispatchProcess, process, ProcessOpcode::Close, 0, 0, nullptr, 0.0f);
    call(dispatchEditor, editor, EditorOpcode::Close, 0, 0, nullptr, 0.0f);
    activeRun = nullptr;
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
    EXPECT_EQ(aligned.answers[aligned.answers.size() - 2], 1U);
    EXPECT_EQ(aligned.answers.back(), 1U);
}

class SwitchMisalignedBy : public testing::TestWithParam<unsigned> {};

TEST_P(SwitchMisalignedBy, WholeSessionGivesWhatAnAlignedOneGives) {
    const SwitchRun aligned = runSwitchSession(0);
    const SwitchRun run = runSwitchSession(GetParam());
    EXPECT_EQ(run.pins, aligned.pins);
    EXPECT_EQ(run.processServices, aligned.processServices);
    EXPECT_EQ(run.editorServices, aligned.editorServices);
    // The two makeModule answers (calls 1 and 2) are addresses and differ between runs.
    ASSERT_EQ(run.answers.size(), aligned.answers.size());
    for (std::size_t call = 0; call < run.answers.size(); ++call) {
        if (call != 1 && call != 2) {
            EXPECT_EQ(run.answers[call], aligned.answers[call]) << "call " << call;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stack, SwitchMisalignedBy, testing::ValuesIn(MisalignedBy),
                         misalignmentName);

}  // namespace
}  // namespace kx::test
