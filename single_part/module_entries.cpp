#include "single_part/module_entries.h"

#include "single_part/module_base.h"
#include "single_part/opcodes.h"

namespace kx {

ModuleBase* moduleOf(ModuleRecord* record) noexcept {
    if (record == nullptr || record->magic != ModuleRecord::Magic) {
        return nullptr;
    }
    return static_cast<ModuleBase*>(record->owner);
}

int32_t KX_CDECL moduleDispatchEntry(ModuleRecord* record, int32_t opcode, int32_t a, int32_t b,
                                     intptr_t p, float f) noexcept {
    ModuleBase* module = moduleOf(record);
    if (module == nullptr) {
        return 0;
    }
    const int32_t result = module->dispatch(opcode, a, b, p, f);
    if (opcode == ModuleOpcode::Close) {
        delete module;
        return 1;
    }
    return result;
}

void KX_CDECL moduleProcessEntry(ModuleRecord* record, int32_t start, int32_t count) noexcept {
    if (ModuleBase* module = moduleOf(record)) {
        module->processBlock(start, count);
    }
}

}  // namespace kx
