#include <malloc.h>

#include "host/validate/heap_usage.h"

namespace kx::host {

// A plug-in built against the system's C runtime allocates from that runtime's heap, as this
// program does: the bytes its blocks in use hold, walked entry by entry.
int64_t heapInUse() noexcept {
    _HEAPINFO entry{};
    entry._pentry = nullptr;
    int64_t inUse = 0;
    while (_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) {
            inUse += static_cast<int64_t>(entry._size);
        }
    }
    return inUse;
}

}  // namespace kx::host
