#include "split/editor_entries.h"

#include "split/editor_module_base.h"
#include "split/opcodes.h"

namespace kx {

EditorModuleBase* editorObjectOf(EditorRecord* record) noexcept {
    if (record == nullptr || record->magic != EditorRecord::Magic) {
        return nullptr;
    }
    return record->owner;
}

int32_t KX_CDECL editorDispatchEntry(EditorRecord* record, int32_t opcode, int32_t a, int32_t b,
                                     intptr_t p, float f) noexcept {
    EditorModuleBase* object = editorObjectOf(record);
    if (object == nullptr) {
        return 0;
    }
    const int32_t result = object->dispatch(opcode, a, b, p, f);
    if (opcode == EditorOpcode::Close) {
        delete object;
        return 1;
    }
    return result;
}

}  // namespace kx
