// A split module that gives up in one of its entries: while it is loaded, in
// getModuleProperties, in makeModule, in its processing dispatcher when asked for a pin, or
// in its editor's dispatcher at a pin-change notice. Written on the bare records, so that an
// exception it throws leaves its entry as it is.
#include "common/boundary.h"
#include "common/host_callback.h"
#include "common/module_properties.h"
#include "common/pin_descriptor.h"
#include "split/editor_record.h"
#include "split/interface_codes.h"
#include "split/process_record.h"
#include "tests/modules/crashing_way.h"

namespace kx::test {
namespace {

struct Processor {
    ProcessRecord record{};
    float input = 0.0f;
    int32_t output = 0;
};

struct Editor {
    EditorRecord record{};
};

int32_t KX_ENTRY KX_CDECL processDispatch(ProcessRecord* record, int32_t opcode, int32_t a, int32_t,
                                          intptr_t p, float) {
    auto* processor = reinterpret_cast<Processor*>(record);
    switch (opcode) {
    case ProcessOpcode::GetPinDescriptor: {
#if defined(KX_CRASH_IN_DISPATCHER)
        giveUp();
#endif
        if (a < 0 || a > 1) {
            return 0;
        }
        auto* pin = reinterpret_cast<PinDescriptor*>(p);
        pin->variable = a == 0 ? static_cast<void*>(&processor->input) : &processor->output;
        pin->direction = a == 0 ? PinDirection::Input : PinDirection::Output;
        pin->datatype = a == 0 ? PinDatatype::Float : PinDatatype::Boolean;
        pin->name = a == 0 ? "Switch" : "Panel";
        return 1;
    }
    case ProcessOpcode::Close:
        delete processor;
        return 1;
    default:
        return 0;
    }
}

int32_t KX_ENTRY KX_CDECL editorDispatch(EditorRecord* record, int32_t opcode, int32_t, int32_t,
                                         intptr_t, float) {
    switch (opcode) {
    case EditorOpcode::PinChange:
#if defined(KX_CRASH_IN_EDITOR)
        giveUp();
#endif
        return 0;
    case EditorOpcode::Close:
        delete reinterpret_cast<Editor*>(record);
        return 1;
    default:
        return 0;
    }
}

}  // namespace
}  // namespace kx::test

extern "C" KX_EXPORT int32_t KX_ENTRY KX_CDECL
getModuleProperties(int32_t index, kx::ModuleProperties* properties) {
#if defined(KX_CRASH_IN_PROPERTIES)
    kx::test::giveUp();
#endif
    if (index != 0) {
        return 0;
    }
    properties->name = "Crashing Split Module";
    properties->id = "Karvex Crashing Split Module";
    properties->about = "gives up on purpose";
    properties->interfaceVersion = kx::SplitInterfaceVersion;
    return 1;
}

extern "C" KX_EXPORT void* KX_ENTRY KX_CDECL makeModule(int32_t index, int32_t kind,
                                                        kx::HostCallback, uint32_t hostData) {
#if defined(KX_CRASH_IN_MAKE_MODULE)
    kx::test::giveUp();
#endif
    if (index != 0) {
        return nullptr;
    }
    if (kind == kx::ModuleKind::Process) {
        auto* processor = new kx::test::Processor;
        processor->record.magic = kx::ProcessRecord::Magic;
        processor->record.version = 1;
        processor->record.hostData = hostData;
        processor->record.dispatch = &kx::test::processDispatch;
        return &processor->record;
    }
    if (kind == kx::ModuleKind::Editor) {
        auto* editor = new kx::test::Editor;
        editor->record.magic = kx::EditorRecord::Magic;
        editor->record.version = 1;
        editor->record.hostData = hostData;
        editor->record.dispatch = &kx::test::editorDispatch;
        return &editor->record;
    }
    return nullptr;
}
