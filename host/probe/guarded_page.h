#pragma once

#include <cstddef>

namespace kx::host {

// A readable page followed by one that cannot be touched. A record placed at the end of the
// readable page makes any read or write of a byte past it fault at once.
class GuardedPage {
public:
    // Throws HostError when the pages cannot be mapped.
    GuardedPage();
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;
    ~GuardedPage();

    // The address at which `size` bytes end at the guard; null for more than a page.
    void* endingAt(std::size_t size) const noexcept;
    // Copies `size` bytes (at most a page) so that the last of them is the last readable
    // byte; returns where they start. Null for a size larger than the page.
    void* place(const void* bytes, std::size_t size) const noexcept;
    // Room for `size` bytes ending at the guard, each set to `fill`.
    void* room(std::size_t size, unsigned char fill) const noexcept;

    std::size_t pageSize() const noexcept { return pageSize_; }
    // The first byte of the readable page.
    const void* start() const noexcept { return base_; }

    // What the module may do with the readable page from now on; false when the system
    // refuses the change.
    enum class Access { ReadWrite, ReadOnly, None };
    bool allow(Access access) const noexcept;

private:
    std::size_t pageSize_ = 0;
    unsigned char* base_ = nullptr;
};

}  // namespace kx::host
