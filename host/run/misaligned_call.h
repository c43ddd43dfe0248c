#pragma once

#include <cstdint>
#include <span>

namespace kx::host {

// Calls the cdecl function at `entry` with `words` pushed as its 32-bit argument words
// (first word at the lowest address), with the stack pointer `misalignment` bytes (0, 4, 8
// or 12) past a 16-byte boundary at the call instruction; the callee removes nothing.
// Returns what the function left in eax.
std::uint32_t callMisaligned(const void* entry, std::span<const std::uint32_t> words,
                             unsigned misalignment) noexcept;

}  // namespace kx::host
