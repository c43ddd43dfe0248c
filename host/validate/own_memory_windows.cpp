#include <windows.h>

#include "host/validate/own_memory.h"

namespace kx::host::validate {

// The system reads them for this process as it would for another one, and refuses (rather
// than faults on) memory that is not committed readable: a guard page, a page taken back.
bool readSafely(const void* from, void* into, std::size_t size) noexcept {
    SIZE_T read = 0;
    return ReadProcessMemory(GetCurrentProcess(), from, into, size, &read) != 0 && read == size;
}

// The thread's stack is one reservation, from its allocation's base up to the end of the
// committed pages that hold this frame (a stack commits downwards, from its top).
bool threadStack(uintptr_t& low, uintptr_t& high) noexcept {
    volatile int here = 0;
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(const_cast<int*>(&here), &region, sizeof region) != sizeof region) {
        return false;
    }
    low = reinterpret_cast<uintptr_t>(region.AllocationBase);
    high = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    return low < high;
}

std::size_t pageSize() noexcept {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return system.dwPageSize;
}

}  // namespace kx::host::validate
