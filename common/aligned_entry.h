#pragma once

#include <cstdint>

#include "common/boundary.h"

namespace kx {

// The entry that the host calls for `Body`, a plain function compiled for the ordinary
// 16-byte stack alignment: it realigns the stack only when the host's call left it off a
// 16-byte boundary, and otherwise goes on to Body as it is. A host that keeps the alignment
// then pays a test and a jump instead of the realigning frame at every call.
//
// The test comes first: on a misaligned stack the entry goes straight on to the realigning
// frame, having used no stack slot that needs alignment. Body may be inlined into the
// entry; what runs before the test is then at most the entry's prologue, which saves
// general registers only (a 32-bit function keeps no vector register for its caller).
template <auto Body>
struct AlignedEntry;

template <class Result, class... Arguments, Result(KX_CDECL* Body)(Arguments...) noexcept>
struct AlignedEntry<Body> {
    [[gnu::noinline]] static Result KX_CDECL entry(Arguments... arguments) noexcept {
        // The call frame's address is the caller's stack pointer before its call pushed the
        // return address: the host kept the alignment if that is a multiple of 16.
        if (reinterpret_cast<std::uintptr_t>(__builtin_dwarf_cfa()) % 16 == 0) {
            return Body(arguments...);
        }
        return realigning(arguments...);
    }

private:
    [[gnu::noinline]] KX_ENTRY static Result KX_CDECL realigning(Arguments... arguments) noexcept {
        return Body(arguments...);
    }
};

}  // namespace kx
