#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "host/run/host_error.h"
#include "tools/kxhost/staged_file.h"
#include "tools/kxhost/windows_text.h"

// Written through the C runtime's descriptors: what a write gave the system stays in the
// file when the process dies, without a mapping.
namespace kx::tool {
namespace {

constexpr std::size_t LargestWrite = std::size_t{1} << 20;

}  // namespace

// Shared for deletion too: the ledger removes or renames the file while it is still open, as
// it may on Linux.
void StagedFile::open() {
    HANDLE file = CreateFileW(wideText(path_).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fail("cannot write", errnoOf(GetLastError()));
    }
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
    if (fd_ < 0) {
        CloseHandle(file);
        fail("cannot write", EMFILE);
    }
}

void StagedFile::reserveFirstStretch() {}

void StagedFile::grow(std::size_t /*atLeast*/) {}

StagedFile::~StagedFile() {
    if (fd_ >= 0) {
        _close(fd_);
    }
}

void StagedFile::append(std::span<const std::byte> bytes) { writeAt(size_, bytes); }

void StagedFile::writeAt(uint64_t offset, std::span<const std::byte> bytes) {
    while (size_ < offset) {
        static constexpr std::byte Zeros[256] = {};
        append(std::span(Zeros, static_cast<std::size_t>(std::min<uint64_t>(offset - size_, 256))));
    }
    if (_lseeki64(fd_, static_cast<int64_t>(offset), SEEK_SET) < 0) {
        fail("cannot write", errno);
    }
    while (!bytes.empty()) {
        const auto count = static_cast<unsigned>(std::min(bytes.size(), LargestWrite));
        const int written = _write(fd_, bytes.data(), count);
        if (written <= 0) {
            fail("cannot write", written < 0 ? errno : ENOSPC);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
        offset += static_cast<uint64_t>(written);
        size_ = std::max(size_, offset);
    }
}

std::size_t StagedFile::readAt(uint64_t offset, std::span<std::byte> into) const noexcept {
    if (offset >= size_ || fd_ < 0 || _lseeki64(fd_, static_cast<int64_t>(offset), SEEK_SET) < 0) {
        return 0;
    }
    const auto count = static_cast<unsigned>(
        std::min<uint64_t>({into.size(), size_ - offset, static_cast<uint64_t>(INT_MAX)}));
    const int read = _read(fd_, into.data(), count);
    return read > 0 ? static_cast<std::size_t>(read) : 0;
}

void StagedFile::close() {
    if (fd_ < 0) {
        return;
    }
    const bool closed = _close(fd_) == 0;
    const int closeError = errno;
    fd_ = -1;
    if (!closed) {
        fail("cannot write", closeError);
    }
    markWhole();
}

}  // namespace kx::tool
