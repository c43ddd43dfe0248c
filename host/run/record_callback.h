#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "common/boundary.h"
#include "host/run/record_table.h"
#include "host/run/stray_calls.h"

namespace kx::host {

// The calls of one kind of object from records the host does not hold (not yet, or not any
// more), by opcode: the host answers each 0, and the validator counts what a module did
// before it was made or after it was closed.
template <class Object>
struct UnheldCalls {
    static constexpr int32_t Opcodes = 32;
    static inline std::array<std::atomic<int32_t>, Opcodes> byOpcode{};
    static int32_t count(int32_t opcode) noexcept {
        return opcode >= 0 && opcode < Opcodes ? byOpcode[static_cast<std::size_t>(opcode)].load()
                                               : 0;
    }
};

// The host's callback for one kind of object, handed to every object of that kind: the record
// tells which one asks. A record the host does not hold (yet, or any more) is answered 0,
// and the call counted as a stray one.
// A plug-in may call it with the stack aligned to 4 bytes only: it realigns on entry.
template <class Object>
__attribute__((force_align_arg_pointer)) int32_t KX_CDECL
answerByRecord(void* record, int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept {
    Object* object = RecordTableOf<Object>::find(record);
    if (object == nullptr) {
        if (opcode >= 0 && opcode < UnheldCalls<Object>::Opcodes) {
            ++UnheldCalls<Object>::byOpcode[static_cast<std::size_t>(opcode)];
        }
        StrayCalls::note(opcode);
        return 0;
    }
    return object->answer(opcode, a, b, p, f);
}

}  // namespace kx::host
