// The test program's heap functions, defined at the symbol level: every form of operator
// new and delete, and the C allocator's functions. They are exported from the program, so
// the plug-ins it loads, and the C and C++ runtimes, reach the heap through them too. Each
// call is counted; nothrow new can be told to fail.
#include "tests/support/failing_allocator.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <new>

// The C library's own allocator, which the functions below hand every request to.
extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* memory);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace kx::test {
namespace {
int nothrowCountdown = -1;  // nothrow allocations to let through before one fails; -1: none
bool refusingNothrow = false;
long nothrowCount = 0;
std::atomic<long> heapCallCount{0};

void count() noexcept { heapCallCount.fetch_add(1, std::memory_order_relaxed); }

void* allocate(std::size_t size) noexcept {
    count();
    return __libc_malloc(size != 0 ? size : 1);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    count();
    return __libc_memalign(static_cast<std::size_t>(alignment), size != 0 ? size : 1);
}

void release(void* memory) noexcept {
    count();
    __libc_free(memory);
}

// Counts a nothrow allocation; true when it is the one to fail.
bool nothrowFails() noexcept {
    ++nothrowCount;
    if (refusingNothrow || (nothrowCountdown >= 0 && nothrowCountdown-- == 0)) {
        count();
        return true;
    }
    return false;
}

void* nothrowAllocate(std::size_t size) noexcept {
    return nothrowFails() ? nullptr : allocate(size);
}

void* nothrowAllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    return nothrowFails() ? nullptr : allocateAligned(size, alignment);
}
}  // namespace

void failNothrowAllocation(int skipped) { nothrowCountdown = skipped; }
void refuseNothrowAllocations(bool refuse) { refusingNothrow = refuse; }
bool allocationFailurePending() { return nothrowCountdown >= 0; }
long nothrowAllocations() { return nothrowCount; }
long heapCalls() { return heapCallCount.load(std::memory_order_relaxed); }

}  // namespace kx::test

using kx::test::allocate;
using kx::test::allocateAligned;
using kx::test::nothrowAllocate;
using kx::test::release;

void* operator new(std::size_t size) {
    if (void* memory = allocate(size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* memory = allocateAligned(size, alignment)) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return ::operator new(size, alignment);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return nothrowAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return nothrowAllocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return kx::test::nothrowAllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t& tag) noexcept {
    return ::operator new(size, alignment, tag);
}

void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { release(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    release(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    release(memory);
}

extern "C" {
void* malloc(std::size_t size) {
    kx::test::count();
    return __libc_malloc(size);
}
void free(void* memory) {
    kx::test::count();
    __libc_free(memory);
}
void* calloc(std::size_t count, std::size_t size) {
    kx::test::count();
    return __libc_calloc(count, size);
}
void* realloc(void* memory, std::size_t size) {
    kx::test::count();
    return __libc_realloc(memory, size);
}
void* reallocarray(void* memory, std::size_t count, std::size_t size) {
    if (size != 0 && count > static_cast<std::size_t>(-1) / size) {
        kx::test::count();
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(memory, count * size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    kx::test::count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    kx::test::count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** memory, std::size_t alignment, std::size_t size) {
    kx::test::count();
    void* aligned = __libc_memalign(alignment, size);
    if (aligned == nullptr) {
        return ENOMEM;
    }
    *memory = aligned;
    return 0;
}
void* valloc(std::size_t size) {
    kx::test::count();
    return __libc_valloc(size);
}
void* pvalloc(std::size_t size) {
    kx::test::count();
    return __libc_pvalloc(size);
}
}
