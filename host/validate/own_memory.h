#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::host::validate {

// Copies `size` bytes from `from` without touching memory that cannot be read: false, with
// nothing promised of `into`, when any of them is not mapped readable.
bool readSafely(const void* from, void* into, std::size_t size) noexcept;

// Where this thread's stack lies; false when the system does not say.
bool threadStack(uintptr_t& low, uintptr_t& high) noexcept;

// The size of a page of memory.
std::size_t pageSize() noexcept;

}  // namespace kx::host::validate
