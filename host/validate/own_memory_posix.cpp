#include <pthread.h>
#include <unistd.h>

#include <sys/uio.h>

#include "host/validate/own_memory.h"

namespace kx::host::validate {

// The kernel reads them for this process, and refuses an address that is not mapped
// readable.
bool readSafely(const void* from, void* into, std::size_t size) noexcept {
    iovec local{into, size};
    iovec remote{const_cast<void*>(from), size};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

bool threadStack(uintptr_t& low, uintptr_t& high) noexcept {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
        return false;
    }
    void* start = nullptr;
    std::size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &start, &size) == 0;
    pthread_attr_destroy(&attributes);
    low = reinterpret_cast<uintptr_t>(start);
    high = low + size;
    return known;
}

std::size_t pageSize() noexcept { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

}  // namespace kx::host::validate
