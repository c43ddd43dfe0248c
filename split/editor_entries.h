#pragma once

#include <cstdint>

#include "common/boundary.h"
#include "split/editor_record.h"

namespace kx {

// The object behind a record, or null when the address holds no live editor record.
EditorModuleBase* editorObjectOf(EditorRecord* record) noexcept;

// The record's dispatcher entry: forwards to the object's dispatch. Close (1) then deletes
// the object and answers 1; the record is gone when the call returns.
int32_t KX_CDECL editorDispatchEntry(EditorRecord* record, int32_t opcode, int32_t a, int32_t b,
                                     intptr_t p, float f) noexcept;

}  // namespace kx
