#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include "host/probe/guarded_page.h"

namespace kx::host {

// Records the host lends the module to fill (pin descriptors, the module's properties), each
// in a page of its own that ends where readable memory ends. Once the host has read what the
// module wrote, takeBack makes the pages unreadable, and they stay mapped so: a module that
// keeps the address and reads or writes it later faults, and the fault names the record.
class LentRecords {
public:
    LentRecords() = default;
    LentRecords(const LentRecords&) = delete;
    LentRecords& operator=(const LentRecords&) = delete;
    ~LentRecords();

    // Room for `size` bytes (at most a page) ending at the guard, each set to `fill`.
    // Throws HostError when no page can be mapped.
    void* lend(std::size_t size, unsigned char fill);
    // Makes every page lent so far unreadable.
    void takeBack() noexcept;

private:
    // The latest pages lent; an older one is given back to the system, so that the fault
    // handler's table of host pages never fills.
    static constexpr std::size_t KeptPages = 32;
    std::deque<std::unique_ptr<GuardedPage>> pages_;
    std::size_t lentSinceTakeBack_ = 0;
};

}  // namespace kx::host
