#pragma once

#include <cstdint>

#include "common/boundary.h"

namespace kx {

// The host's function, handed to a module when it is made. The first argument is the
// caller's own record (it tells the host which instance asks); then the service's opcode,
// integers a and b, a pointer-sized value p and a float f. The opcodes are those of the
// interface the caller speaks: the same number means a different service on each side.
using HostCallback = int32_t(KX_CDECL*)(void* record, int32_t opcode, int32_t a, int32_t b,
                                        intptr_t p, float f);

}  // namespace kx
