#pragma once

#include <cstdint>
#include <new>

#include "common/boundary.h"
#include "common/host_callback.h"
#include "single_part/module_record.h"

namespace kx {

class ModuleBase;

// The module behind a record, or null when the address holds no live single-part record.
ModuleBase* moduleOf(ModuleRecord* record) noexcept;

// The record's dispatcher entry: forwards to the module's dispatch. Close (1) then destroys
// the module and answers 1; the record is gone when the call returns.
int32_t KX_CDECL moduleDispatchEntry(ModuleRecord* record, int32_t opcode, int32_t a, int32_t b,
                                     intptr_t p, float f) noexcept;

// The record's process entry: one audio block, buffer indexes start to start + count - 1.
void KX_CDECL moduleProcessEntry(ModuleRecord* record, int32_t start, int32_t count) noexcept;

// The body of a library's `main`: one new, independent instance per call; null when the
// instance cannot be allocated.
template <class Module>
ModuleRecord* createModule(HostCallback hostCallback) noexcept {
    auto* module = new (std::nothrow) Module(hostCallback);
    return module != nullptr ? &module->record() : nullptr;
}

}  // namespace kx
