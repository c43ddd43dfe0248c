#pragma once

#include <cstdint>

#include "common/boundary.h"
#include "host/run/record_table.h"
#include "host/run/unheld_calls.h"

namespace kx::host {

// The host's callback for one kind of object, handed to every object of that kind: the record
// tells which one asks. A record the host does not hold (yet, or any more) is answered 0,
// and the call counted as one of `kind`.
// A plug-in may call it with the stack aligned to 4 bytes only: it realigns on entry.
template <class Object, CalledKind kind>
__attribute__((force_align_arg_pointer)) int32_t KX_CDECL
answerByRecord(void* record, int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept {
    Object* object = RecordTableOf<Object>::find(record);
    if (object == nullptr) {
        UnheldCalls::note(kind, opcode);
        return 0;
    }
    return object->answer(opcode, a, b, p, f);
}

}  // namespace kx::host
