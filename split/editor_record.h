#pragma once

#include <cstddef>
#include <cstdint>

#include "common/boundary.h"

namespace kx {

class EditorModuleBase;
struct EditorRecord;

// Carries every request of the host to an editor object; finds it through the record's owner.
// Answers 0 for an unknown opcode. Editor calls of one library run on one thread at a time.
using EditorDispatchEntry = int32_t(KX_CDECL*)(EditorRecord* record, int32_t opcode, int32_t a,
                                               int32_t b, intptr_t p, float f);

// The host's handle to an editor object: embedded in the object and living exactly as long
// as it, valid from makeModule until the dispatcher entry returns from close and not after.
// The object's constructor writes every field and nothing changes them later; all words are
// zero apart from the named ones.
struct EditorRecord {
    static constexpr uint32_t Magic = 0x4B58504D;  // "KXPM", the first letter highest

    uint32_t magic;                // Magic: the mark of an editor record
    uint32_t version;              // 1
    EditorDispatchEntry dispatch;  // never null
    uint32_t hostData;             // the host's value from makeModule; never read by the module
    EditorModuleBase* owner;       // the object: the dispatcher entry finds it here
    uint32_t reserved[5];          // 0
};
static_assert(offsetof(EditorRecord, magic) == 0);
static_assert(offsetof(EditorRecord, version) == 4);
static_assert(offsetof(EditorRecord, dispatch) == 8);
static_assert(offsetof(EditorRecord, hostData) == 12);
static_assert(offsetof(EditorRecord, owner) == 16);
static_assert(offsetof(EditorRecord, reserved) == 20);
static_assert(sizeof(EditorRecord) == 40);

// The dispatcher's two integers as one value: first a, then b.
struct IntPair {
    int32_t a;
    int32_t b;
};
static_assert(offsetof(IntPair, a) == 0);
static_assert(offsetof(IntPair, b) == 4);
static_assert(sizeof(IntPair) == 8);

}  // namespace kx
