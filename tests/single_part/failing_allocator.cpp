// The test program's global allocation functions. They are exported from the program, so the
// plug-ins it loads allocate through them too.
#include "tests/single_part/failing_allocator.h"

#include <cstdlib>
#include <new>

namespace kx::test {
namespace {
int nothrowCountdown = -1;  // nothrow allocations to let through before one fails; -1: none
long nothrowCount = 0;
}  // namespace

void failNothrowAllocation(int skipped) { nothrowCountdown = skipped; }
bool allocationFailurePending() { return nothrowCountdown >= 0; }
long nothrowAllocations() { return nothrowCount; }

}  // namespace kx::test

void* operator new(std::size_t size) {
    if (void* memory = std::malloc(size != 0 ? size : 1)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return ::operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++kx::test::nothrowCount;
    int& countdown = kx::test::nothrowCountdown;
    if (countdown >= 0 && countdown-- == 0) {
        return nullptr;
    }
    return std::malloc(size != 0 ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return ::operator new(size, tag);
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
