#pragma once

#include <cstddef>
#include <cstdint>

#include "common/boundary.h"

namespace kx {

struct ModuleRecord;

// Carries every control request of the host: open, close, settings, descriptions, events.
// Called between blocks, never during the process entry; answers 0 for an unknown opcode.
using ModuleDispatchEntry = int32_t(KX_CDECL*)(ModuleRecord* record, int32_t opcode, int32_t a,
                                               int32_t b, intptr_t p, float f);
// Called once per audio block for buffer indexes start to start + count - 1, after open; a
// count of 0 or less writes no sample. Allocates nothing, takes no lock.
using ModuleProcessEntry = void(KX_CDECL*)(ModuleRecord* record, int32_t start, int32_t count);

// The host's handle to a single-part module instance. It is embedded in the module object
// and lives exactly as long as it: valid from `main` until the dispatcher entry returns from
// close, not valid after. The module's constructor writes every field; nothing changes them
// later, and the host only reads them.
struct ModuleRecord {
    static constexpr uint32_t Magic = 0x835B5D5E;

    uint32_t magic;                // Magic: the mark of a single-part record
    ModuleDispatchEntry dispatch;  // never null
    uint32_t reserved08[6];        // 0
    void* owner;                   // the module object: both entries find it here
    uint32_t reserved24;           // 0
    uint32_t reserved28;           // the host expects 1
    ModuleProcessEntry process;    // never null
    uint32_t reserved30[15];       // 0
};
static_assert(offsetof(ModuleRecord, magic) == 0x00);
static_assert(offsetof(ModuleRecord, dispatch) == 0x04);
static_assert(offsetof(ModuleRecord, reserved08) == 0x08);
static_assert(offsetof(ModuleRecord, owner) == 0x20);
static_assert(offsetof(ModuleRecord, reserved24) == 0x24);
static_assert(offsetof(ModuleRecord, reserved28) == 0x28);
static_assert(offsetof(ModuleRecord, process) == 0x2C);
static_assert(offsetof(ModuleRecord, reserved30) == 0x30);
static_assert(sizeof(ModuleRecord) == 108);

}  // namespace kx
