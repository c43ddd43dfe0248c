#include "host/probe/guarded_page.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>

#include <sys/mman.h>
#endif

#include "host/run/host_error.h"

namespace kx::host {

#if defined(_WIN32)

GuardedPage::GuardedPage() {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    pageSize_ = system.dwPageSize;
    base_ = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, 2 * pageSize_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (base_ == nullptr) {
        throw HostError("cannot map a guarded page");
    }
    std::memset(base_, 0, pageSize_);
    DWORD previous = 0;
    if (VirtualProtect(base_ + pageSize_, pageSize_, PAGE_NOACCESS, &previous) == 0) {
        VirtualFree(base_, 0, MEM_RELEASE);
        throw HostError("cannot protect a guard page");
    }
}

GuardedPage::~GuardedPage() { VirtualFree(base_, 0, MEM_RELEASE); }

bool GuardedPage::allow(Access access) const noexcept {
    const DWORD protection = access == Access::ReadWrite  ? PAGE_READWRITE
                             : access == Access::ReadOnly ? PAGE_READONLY
                                                          : PAGE_NOACCESS;
    DWORD previous = 0;
    return VirtualProtect(base_, pageSize_, protection, &previous) != 0;
}

#else

GuardedPage::GuardedPage() : pageSize_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void* pages =
        mmap(nullptr, 2 * pageSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        throw HostError("cannot map a guarded page");
    }
    base_ = static_cast<unsigned char*>(pages);
    if (mprotect(base_ + pageSize_, pageSize_, PROT_NONE) != 0) {
        munmap(base_, 2 * pageSize_);
        throw HostError("cannot protect a guard page");
    }
}

GuardedPage::~GuardedPage() { munmap(base_, 2 * pageSize_); }

bool GuardedPage::allow(Access access) const noexcept {
    const int protection = access == Access::ReadWrite  ? PROT_READ | PROT_WRITE
                           : access == Access::ReadOnly ? PROT_READ
                                                        : PROT_NONE;
    return mprotect(base_, pageSize_, protection) == 0;
}

#endif

void* GuardedPage::endingAt(std::size_t size) const noexcept {
    return size <= pageSize_ ? base_ + pageSize_ - size : nullptr;
}

void* GuardedPage::place(const void* bytes, std::size_t size) const noexcept {
    void* start = room(size, 0);
    if (start != nullptr && size > 0) {
        std::memcpy(start, bytes, size);
    }
    return start;
}

void* GuardedPage::room(std::size_t size, unsigned char fill) const noexcept {
    void* start = endingAt(size);
    if (start != nullptr) {
        std::memset(start, fill, size);
    }
    return start;
}

}  // namespace kx::host
