// The misaligned stack group: every entry entered with the stack off a 16-byte boundary.
#include "common/module_properties.h"
#include "host/run/entry_call.h"
#include "host/validate/groups/registry.h"
#include "host/validate/single_part_rig.h"
#include "host/validate/split_rig.h"
#include "single_part/interface_codes.h"
#include "split/interface_codes.h"

namespace kx::host::validate {
namespace {

namespace singlePart {

// Every entry entered with the stack pointer `misalignment` bytes past a 16-byte boundary.
void misalignedStack(Session& session, const std::string& path, unsigned misalignment) {
    const SinglePartPlugin plugin(path);
    const std::string how = " with the stack misaligned by " + std::to_string(misalignment);
    ModuleRecord* record = session.call("main", "main(null)" + how, [&] {
        return callEntry(plugin.mainEntry(), misalignment, HostCallback{nullptr});
    });
    if (record != nullptr) {
        session.call("dispatch 1", "dispatch(1)" + how, [&] {
            callEntry(record->dispatch, misalignment, record, ModuleOpcode::Close, 0, 0,
                      intptr_t{0}, 0.0f);
        });
    }
    SinglePartRig rig(session, path);
    rig.make();
    rig.misalign(misalignment);
    PinDescriptor descriptor{};
    rig.dispatch(ModuleOpcode::GetPinDescriptor, 0, 0, reinterpret_cast<intptr_t>(&descriptor),
                 0.0f);
    ModuleProperties properties{};
    rig.dispatch(ModuleOpcode::GetModuleProperties, 0, 0, reinterpret_cast<intptr_t>(&properties),
                 0.0f);
    rig.setSampleRate(48000.0f);
    rig.setBlockSize(512);
    rig.open();
    rig.sendDefaults();
    rig.instance().transport().start();
    for (int block = 0; block < 50; ++block) {
        if (block % 10 == 5 && !rig.inputs().empty()) {
            const int32_t pin = rig.inputs().front();
            rig.sendEvent(ModuleEvent{rig.instance().sampleClock() + 3, 0, 1,
                                      rig.ordinaryValue(pin), pin, nullptr});
        }
        rig.process(0, static_cast<int32_t>(session.uniform(1, 512)));
    }
    rig.dispatch(ModuleOpcode::ResyncClock, 0, 0, 0, 0.0f);
    rig.dispatch(ModuleOpcode::QueueEmpty, 0, 0, 0, 0.0f);
    rig.close();
}

}  // namespace singlePart

namespace split {

// Every entry entered with the stack pointer `misalignment` bytes past a 16-byte boundary.
void misalignedStack(Session& session, const std::string& path, unsigned misalignment) {
    const std::string how = " with the stack misaligned by " + std::to_string(misalignment);
    SplitRig rig(session, path);
    const auto& library = *rig.plugin().library();
    const auto properties =
        reinterpret_cast<GetModulePropertiesEntry>(library.requireSymbol("getModuleProperties"));
    const auto makeModule = reinterpret_cast<MakeModuleEntry>(library.requireSymbol("makeModule"));
    ModuleProperties record{};
    session.call("getModuleProperties", "getModuleProperties(0)" + how,
                 [&] { return callEntry(properties, misalignment, int32_t{0}, &record); });
    for (const int32_t kind : {ModuleKind::Process, ModuleKind::Editor}) {
        void* made =
            session.call("makeModule", "makeModule(0, " + std::to_string(kind) + ")" + how, [&] {
                return callEntry(makeModule, misalignment, int32_t{0}, kind, HostCallback{nullptr},
                                 uint32_t{0});
            });
        if (made == nullptr) {
            session.fail("makeModule made no object" + how);
        } else if (kind == ModuleKind::Process) {
            auto* processRecord = static_cast<ProcessRecord*>(made);
            callEntry(processRecord->dispatch, misalignment, processRecord, ProcessOpcode::Close, 0,
                      0, intptr_t{0}, 0.0f);
        } else {
            auto* editorRecord = static_cast<EditorRecord*>(made);
            callEntry(editorRecord->dispatch, misalignment, editorRecord, EditorOpcode::Close, 0, 0,
                      intptr_t{0}, 0.0f);
        }
    }
    rig.make();
    rig.misalign(misalignment);
    PinDescriptor descriptor{};
    rig.processingDispatch(ProcessOpcode::GetPinDescriptor, 0, 0,
                           reinterpret_cast<intptr_t>(&descriptor), 0.0f);
    rig.processingDispatch(ProcessOpcode::SetSampleRate, 0, 0, 0, 48000.0f);
    rig.processingDispatch(ProcessOpcode::GetBindingInfo, 0, 0, 0, 0.0f);
    rig.openProcessor();
    rig.openEditor(true);
    const auto count = static_cast<int32_t>(rig.descriptors().size());
    for (int step = 0; step < 50; ++step) {
        rig.userSets(static_cast<int32_t>(session.uniform(0, count - 1)), 1.0f);
        sendSomeEvent(session, rig);
        rig.process(64);
    }
    rig.close();
}

}  // namespace split

}  // namespace

Group misalignedStackGroup() {
    return {
        "misaligned stack",
        "every entry, the library's own too, entered with the stack 4, 8 and 12 bytes past "
        "a 16-byte boundary, as the interface allows",
        "nothing", [](const PluginUnderTest& plugin, const ValidationOptions&) {
            const bool singlePart = plugin.kind == PluginInterface::SinglePart;
            std::vector<GroupTest> tests;
            for (const unsigned misalignment : {4U, 8U, 12U}) {
                tests.push_back({"by " + std::to_string(misalignment) + " bytes",
                                 static_cast<int>(misalignment),
                                 [path = plugin.path, singlePart, misalignment](Session& session) {
                                     if (singlePart) {
                                         singlePart::misalignedStack(session, path, misalignment);
                                     } else {
                                         split::misalignedStack(session, path, misalignment);
                                     }
                                 }});
            }
            return tests;
        }};
}

}  // namespace kx::host::validate
