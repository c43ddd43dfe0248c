#include "split/process_entries.h"

#include "split/opcodes.h"
#include "split/process_module_base.h"

namespace kx {

ProcessModuleBase* processObjectOf(ProcessRecord* record) noexcept {
    if (record == nullptr || record->magic != ProcessRecord::Magic) {
        return nullptr;
    }
    return record->owner;
}

int32_t KX_CDECL processDispatchEntry(ProcessRecord* record, int32_t opcode, int32_t a, int32_t b,
                                      intptr_t p, float f) noexcept {
    ProcessModuleBase* object = processObjectOf(record);
    if (object == nullptr) {
        return 0;
    }
    const int32_t result = object->dispatch(opcode, a, b, p, f);
    if (opcode == ProcessOpcode::Close) {
        delete object;
        return 1;
    }
    return result;
}

void KX_CDECL processEventEntry(ProcessModuleBase* object, ProcessEvent* event) noexcept {
    if (object != nullptr && event != nullptr) {
        object->onEvent(*event);
    }
}

}  // namespace kx
