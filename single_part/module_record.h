#pragma once

#include <cstddef>
#include <cstdint>

#include "common/boundary.h"

namespace kx {

struct ModuleRecord;

// Carries every control request of the host: open, close, settings, descriptions, events.
using ModuleDispatchEntry = int32_t(KX_CDECL*)(ModuleRecord* record, int32_t opcode, int32_t a,
                                               int32_t b, intptr_t p, float f);
// Called once per audio block for buffer indexes start to start + count - 1.
using ModuleProcessEntry = void(KX_CDECL*)(ModuleRecord* record, int32_t start, int32_t count);

// The host's handle to a single-part module instance. It is embedded in the module object
// and lives exactly as long as it; fields without a name stay as the constructor set them.
struct ModuleRecord {
    static constexpr uint32_t Magic = 0x835B5D5E;

    uint32_t magic;
    ModuleDispatchEntry dispatch;
    uint32_t reserved08[6];
    void* owner;  // the module object: both entries find it here
    uint32_t reserved24;
    uint32_t reserved28;  // the host expects 1
    ModuleProcessEntry process;
    uint32_t reserved30[15];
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
