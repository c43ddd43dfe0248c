#pragma once

#include <cstdint>

namespace kx::host {

// What a Windows exception code means, in the words kxhost.exe reports it by ("access
// violation", "stack overflow"); null for a code without a name of its own.
const char* exceptionName(uint32_t code) noexcept;

}  // namespace kx::host
