// The allocation functions of every Windows plug-in, over the C runtime's heap (msvcrt.dll).
// The C++ library's own would bring its exception runtime with them, and with that its
// threads library, an emergency pool filled at load and a process-wide exception handler:
// a plug-in compiled without exceptions has no use for any of it. A failed plain `new`
// has nothing to throw, so it ends the process as the library's would without exceptions.
#if defined(_WIN32)
#include <cstdint>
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

// Over-aligned requests come from the same heap: the block is allocated with room for the
// alignment and for the C heap's own address, kept just before the aligned start. (The C
// runtime's aligned allocation functions are not in every Windows the host runs on.)
void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    const auto align = static_cast<std::size_t>(alignment);
    const std::size_t extra = align + sizeof(void*);
    if (size > SIZE_MAX - extra) {
        return nullptr;
    }
    void* block = std::malloc(size + extra);
    if (block == nullptr) {
        return nullptr;
    }
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + extra) & ~(align - 1);
    auto* aligned = reinterpret_cast<void**>(start);
    aligned[-1] = block;
    return aligned;
}

void* allocateAlignedOrAbort(std::size_t size, std::align_val_t alignment) noexcept {
    void* memory = allocateAligned(size, alignment);
    if (memory == nullptr) {
        std::abort();
    }
    return memory;
}

void freeAligned(void* memory) noexcept {
    if (memory != nullptr) {
        std::free(static_cast<void**>(memory)[-1]);
    }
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

void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAlignedOrAbort(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAlignedOrAbort(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(size, alignment);
}

void operator delete(void* memory, std::align_val_t) noexcept { freeAligned(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { freeAligned(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { freeAligned(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    freeAligned(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    freeAligned(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    freeAligned(memory);
}
#endif
