#pragma once

#include <cstdint>

namespace kx::host {

// The bytes the program's heap holds in use now, as its allocator counts them.
int64_t heapInUse() noexcept;

}  // namespace kx::host
