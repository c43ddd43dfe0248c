#include <malloc.h>

#include "host/validate/heap_usage.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_HEAP_FROM_SANITIZER 1
#endif
#endif

#ifdef KX_HEAP_FROM_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

namespace kx::host {

int64_t heapInUse() noexcept {
#ifdef KX_HEAP_FROM_SANITIZER
    // The sanitizer's allocator replaces the system's; only it knows what is in use.
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks) + static_cast<int64_t>(info.hblkhd);
#endif
}

}  // namespace kx::host
