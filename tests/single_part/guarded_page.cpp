#include "tests/single_part/guarded_page.h"

#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <sys/mman.h>

namespace kx::test {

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

void* GuardedPage::endingAt(std::size_t size) const noexcept { return memory_ + pageSize_ - size; }

}  // namespace kx::test
