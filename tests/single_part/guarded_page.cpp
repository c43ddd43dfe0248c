#include "tests/single_part/guarded_page.h"

#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>

#include <sys/mman.h>
#endif

namespace kx::test {

#if defined(_WIN32)

GuardedPage::GuardedPage() {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    pageSize_ = system.dwPageSize;
    memory_ = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, 2 * pageSize_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (memory_ == nullptr) {
        throw std::runtime_error("VirtualAlloc failed");
    }
    std::memset(memory_, 0, pageSize_);
    DWORD previous = 0;
    if (VirtualProtect(memory_ + pageSize_, pageSize_, PAGE_NOACCESS, &previous) == 0) {
        VirtualFree(memory_, 0, MEM_RELEASE);
        throw std::runtime_error("VirtualProtect failed");
    }
}

GuardedPage::~GuardedPage() { VirtualFree(memory_, 0, MEM_RELEASE); }

#else

GuardedPage::GuardedPage() : pageSize_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void* mapped =
        mmap(nullptr, 2 * pageSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::runtime_error("mmap failed");
    }
    memory_ = static_cast<unsigned char*>(mapped);
    std::memset(memory_, 0, pageSize_);
    if (mprotect(memory_ + pageSize_, pageSize_, PROT_NONE) != 0) {
        munmap(memory_, 2 * pageSize_);
        throw std::runtime_error("mprotect failed");
    }
}

GuardedPage::~GuardedPage() { munmap(memory_, 2 * pageSize_); }

#endif

void* GuardedPage::endingAt(std::size_t size) const noexcept { return memory_ + pageSize_ - size; }

}  // namespace kx::test
