#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <system_error>

#include "host/run/host_error.h"
#include "tools/kxhost/staged_file.h"
#include "tools/kxhost/system_reason.h"

namespace kx::tool {
namespace {

constexpr std::size_t FirstStretch = std::size_t{64} << 10;
constexpr std::size_t LargestStretch = std::size_t{8} << 20;

std::size_t pageBytes() noexcept { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

std::size_t roundedToPages(std::size_t bytes) noexcept {
    const std::size_t page = pageBytes();
    return (bytes + page - 1) / page * page;
}

}  // namespace

void StagedFile::open() {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        fail("cannot write", errno);
    }
}

void StagedFile::reserveFirstStretch() {
    try {
        grow(0);
    } catch (const host::HostError&) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

StagedFile::~StagedFile() {
    if (window_ != nullptr && window_ != head_) {
        munmap(window_, windowBytes_);
    }
    if (head_ != nullptr) {
        munmap(head_, headBytes_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void StagedFile::grow(std::size_t atLeast) {
    const uint64_t start = windowStart_ + windowBytes_;
    const std::size_t bytes = roundedToPages(std::max(
        {atLeast, windowBytes_ == 0 ? FirstStretch : std::min(2 * windowBytes_, LargestStretch)}));
    // Reserved on the disk before it is written: a full disk fails here, not in a store.
    const int reserved = posix_fallocate(fd_, static_cast<off_t>(start), static_cast<off_t>(bytes));
    if (reserved != 0) {
        fail("cannot write", reserved);
    }
    void* memory =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(start));
    if (memory == MAP_FAILED) {
        fail("cannot write", errno);
    }
    if (window_ != nullptr && window_ != head_) {
        munmap(window_, windowBytes_);
    }
    window_ = static_cast<std::byte*>(memory);
    windowStart_ = start;
    windowBytes_ = bytes;
    if (head_ == nullptr) {
        head_ = window_;
        headBytes_ = bytes;
    }
}

void StagedFile::append(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        if (size_ == windowStart_ + windowBytes_) {
            grow(0);
        }
        const auto left = static_cast<std::size_t>(windowStart_ + windowBytes_ - size_);
        const std::size_t count = std::min(left, bytes.size());
        std::memcpy(window_ + (size_ - windowStart_), bytes.data(), count);
        size_ += count;
        bytes = bytes.subspan(count);
    }
}

void StagedFile::writeAt(uint64_t offset, std::span<const std::byte> bytes) {
    while (size_ < offset) {
        static constexpr std::byte Zeros[256] = {};
        append(std::span(Zeros, static_cast<std::size_t>(std::min<uint64_t>(offset - size_, 256))));
    }
    // What lies over bytes already written goes where they are: the head, the stretch being
    // filled, or (between them, unmapped) the file itself, which the mappings share.
    const std::size_t over =
        static_cast<std::size_t>(std::min<uint64_t>(bytes.size(), size_ - offset));
    const std::span<const std::byte> inside = bytes.first(over);
    if (offset + over <= headBytes_) {
        std::memcpy(head_ + offset, inside.data(), over);
    } else if (offset >= windowStart_) {
        std::memcpy(window_ + (offset - windowStart_), inside.data(), over);
    } else if (over != 0 && pwrite(fd_, inside.data(), over, static_cast<off_t>(offset)) !=
                                static_cast<ssize_t>(over)) {
        fail("cannot write", errno);
    }
    append(bytes.subspan(over));
}

std::size_t StagedFile::readAt(uint64_t offset, std::span<std::byte> into) const noexcept {
    if (offset >= size_ || fd_ < 0) {
        return 0;
    }
    const auto count = static_cast<std::size_t>(std::min<uint64_t>(into.size(), size_ - offset));
    const ssize_t read = pread(fd_, into.data(), count, static_cast<off_t>(offset));
    return read > 0 ? static_cast<std::size_t>(read) : 0;
}

void StagedFile::close() {
    if (fd_ < 0) {
        return;
    }
    if (window_ != head_) {
        munmap(window_, windowBytes_);
    }
    munmap(head_, headBytes_);
    window_ = head_ = nullptr;
    const bool cut = ftruncate(fd_, static_cast<off_t>(size_)) == 0;
    const int cutError = errno;
    const bool closed = ::close(fd_) == 0;
    const int closeError = errno;
    fd_ = -1;
    if (!cut || !closed) {
        fail("cannot write", !cut ? cutError : closeError);
    }
    markWhole();
}

}  // namespace kx::tool
