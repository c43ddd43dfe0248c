#pragma once

#include <cstdint>
#include <new>

#include "common/boundary.h"
#include "split/process_record.h"

namespace kx {

// The object behind a record, or null when the address holds no live processing record.
ProcessModuleBase* processObjectOf(ProcessRecord* record) noexcept;

// The record's dispatcher entry: forwards to the object's dispatch. Close (1) then destroys
// the object and answers 1; the record is gone when the call returns.
int32_t KX_CDECL processDispatchEntry(ProcessRecord* record, int32_t opcode, int32_t a, int32_t b,
                                      intptr_t p, float f) noexcept;

// The record's event entry: hands the event to the object's onEvent.
void KX_CDECL processEventEntry(ProcessModuleBase* object, ProcessEvent* event) noexcept;

}  // namespace kx
