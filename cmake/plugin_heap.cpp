// The allocation functions of every Windows plug-in, over the C runtime's heap (msvcrt.dll).
// The C++ library's own would bring its exception runtime with them, and with that its
// threads library, an emergency pool filled at load and a process-wide exception handler:
// a plug-in compiled without exceptions has no use for any of it. A failed plain `new`
// has nothing to throw, so it ends the process as the library's would without exceptions.
#if defined(_WIN32)
#include <cstdlib>
#include <new>

namespace {

void* allocate(std::size_t size) noexcept { return std::malloc(size != 0 ? size : 1); }

void* allocateOrAbort(std::size_t size) noexcept {
    void* memory = allocate(size);
    if (memory == nullptr) {
        std::abort();
    }
    return memory;
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrAbort(size); }
void* operator new[](std::size_t size) { return allocateOrAbort(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
#endif
