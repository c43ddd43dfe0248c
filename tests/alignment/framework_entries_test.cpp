// Every kind of entry that the frameworks put into a record, entered with the stack
// misaligned: what lies behind an entry is compiled for the ordinary 16-byte alignment, so
// the entry must realign before it runs. The operation behind each entry places a 16-byte
// aligned local and notes where it landed; an entry that does not realign leaves it off.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "common/boundary.h"
#include "host/run/entry_call.h"
#include "single_part/interface_codes.h"
#include "single_part/module_base.h"
#include "split/editor_module_base.h"
#include "split/interface_codes.h"
#include "split/process_module_base.h"
#include "tests/alignment/misaligned_entry.h"

namespace kx::test {
namespace {

// Bytes past a 16-byte boundary of the last aligned local placed; out of line, so that the
// local really lies on the stack.
unsigned lastOffset = 0;
__attribute__((noinline)) void noteOffset(const void* local) noexcept {
    lastOffset = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(local) % 16U);
}
void placeAlignedLocal() noexcept {
    alignas(16) volatile char local[16] = {};
    noteOffset(const_cast<const char*>(local));
}

KX_TEST_HOST_ENTRY int32_t KX_CDECL silentHost(void*, int32_t, int32_t, int32_t, intptr_t,
                                               float) noexcept {
    return 0;
}

// The process operation bound as a module names it at compile time, or at run time.
class SinglePart final : public ModuleBase {
public:
    explicit SinglePart(bool boundAtRunTime) noexcept : ModuleBase(&silentHost) {
        if (boundAtRunTime) {
            setProcessFunction(&SinglePart::run);
        } else {
            setProcessFunction<&SinglePart::run>();
        }
    }
    void run(int32_t /*start*/, int32_t /*count*/) noexcept { placeAlignedLocal(); }
    void setSampleRate(float /*sampleRate*/) noexcept override { placeAlignedLocal(); }
};

class Process final : public ProcessModuleBase {
public:
    Process() noexcept : ProcessModuleBase(&silentHost, 0) {}
    void setSampleRate(float /*sampleRate*/) noexcept override { placeAlignedLocal(); }
    void onEvent(const ProcessEvent& /*event*/) noexcept override { placeAlignedLocal(); }
    void run() noexcept { placeAlignedLocal(); }
};

class Editor final : public EditorModuleBase {
public:
    Editor() noexcept : EditorModuleBase(&silentHost, 0) {}
    bool onDispatch10() noexcept override {
        placeAlignedLocal();
        return false;
    }
};

struct EntryCase {
    std::string name;
    // Calls the entry with the stack `misalignment` bytes off.
    std::function<void(unsigned misalignment)> call;
};

TEST(FrameworkEntries, EveryEntryKindRealignsBeforeTheCodeBehindIt) {
    SinglePart singlePart(false);
    SinglePart boundAtRunTime(true);
    Process process;
    Editor editor;
    ProcessEvent event{0, ProcessEventType::Data, 0, 0, 0, 0};
    ModuleRecord& module = singlePart.record();
    ModuleRecord& runTimeModule = boundAtRunTime.record();
    ProcessRecord& processing = process.record();
    EditorRecord& editing = editor.record();
    const EntryCase cases[] = {
        {"single-part dispatcher",
         [&](unsigned m) {
             host::callEntry(module.dispatch, m, &module, ModuleOpcode::SetSampleRate, 0, 0,
                             intptr_t{0}, 48000.0f);
         }},
        {"single-part process",
         [&](unsigned m) { host::callEntry(module.process, m, &module, 0, 64); }},
        {"single-part process, 0 samples",
         [&](unsigned m) { host::callEntry(module.process, m, &module, 0, 0); }},
        {"single-part process, operation bound at run time",
         [&](unsigned m) { host::callEntry(runTimeModule.process, m, &runTimeModule, 0, 64); }},
        {"processing dispatcher",
         [&](unsigned m) {
             host::callEntry(processing.dispatch, m, &processing, ProcessOpcode::SetSampleRate, 0,
                             0, intptr_t{0}, 48000.0f);
         }},
        {"processing event",
         [&](unsigned m) { host::callEntry(processing.event, m, processing.owner, &event); }},
        {"bound process function",
         [&](unsigned m) {
             host::callEntry(objectFunction<&Process::run>(), m,
                             static_cast<ProcessModuleBase*>(&process));
         }},
        {"editor dispatcher",
         [&](unsigned m) {
             host::callEntry(editing.dispatch, m, &editing, EditorOpcode::Dispatch10, 0, 0,
                             intptr_t{0}, 0.0f);
         }},
    };
    for (const EntryCase& entry : cases) {
        for (const unsigned misalignment : MisalignedBy) {
            SCOPED_TRACE(testing::Message() << entry.name << ", misaligned by " << misalignment);
            lastOffset = 99;
            entry.call(misalignment);
            EXPECT_EQ(lastOffset, 0U);
        }
    }
}

}  // namespace
}  // namespace kx::test
