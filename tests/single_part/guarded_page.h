#pragma once

#include <cstddef>

namespace kx::test {

// A readable page followed by one that cannot be read or written: a record placed with
// endingAt() ends exactly at the edge, so a reader that takes one byte more faults.
class GuardedPage {
public:
    GuardedPage();
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;
    ~GuardedPage();

    // The address at which `size` bytes end at the unreadable page.
    void* endingAt(std::size_t size) const noexcept;

private:
    unsigned char* memory_ = nullptr;
    std::size_t pageSize_ = 0;
};

}  // namespace kx::test
