#include "host/guarded_page.h"

#include <unistd.h>

#include <cstring>
#include <sys/mman.h>

#include "host/host_error.h"

namespace kx::host {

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

void* GuardedPage::place(const void* bytes, std::size_t size) noexcept {
    void* start = room(size, 0);
    if (start != nullptr && size > 0) {
        std::memcpy(start, bytes, size);
    }
    return start;
}

void* GuardedPage::room(std::size_t size, unsigned char fill) noexcept {
    if (size > pageSize_) {
        return nullptr;
    }
    unsigned char* start = base_ + pageSize_ - size;
    std::memset(start, fill, size);
    return start;
}

}  // namespace kx::host
