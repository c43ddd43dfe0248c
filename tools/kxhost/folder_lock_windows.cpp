#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

#include "host/run/host_error.h"
#include "tools/kxhost/folder_lock.h"
#include "tools/kxhost/system_reason.h"
#include "tools/kxhost/windows_text.h"

namespace kx::tool {
namespace {

// What the holder wrote into the lock file, on one line. Its first byte is locked: the text
// starts after it.
std::string holderOf(int fd) {
    char text[512] = {};
    int read = -1;
    if (_lseek(fd, 1, SEEK_SET) == 1) {
        read = _read(fd, text, sizeof text - 1);
    }
    std::string holder(text, read > 0 ? static_cast<std::size_t>(read) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) {
        holder.pop_back();
    }
    return holder.empty() ? "another render" : holder;
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

FolderLock::FolderLock(const std::string& folder, const std::string& holder) {
    const std::string path = (std::filesystem::path(folder) / ".kxhost-render.lock").string();
    fd_ = _wopen(wideText(path).c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
    if (fd_ < 0) {
        throw host::HostError(folder +
                              ": cannot lock the folder for the render: " + systemReason(errno));
    }
    // A lock on the file's first byte, which nobody writes: the text after it stays readable.
    OVERLAPPED at = {};
    if (LockFileEx(handleOf(fd_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &at) == 0) {
        const DWORD error = GetLastError();
        const std::string other = error == ERROR_LOCK_VIOLATION ? holderOf(fd_) : "";
        _close(fd_);
        fd_ = -1;
        if (error == ERROR_LOCK_VIOLATION) {
            throw host::HostError(folder + ": in use by " + other +
                                  "; one render writes into a folder at a time");
        }
        throw host::HostError(
            folder + ": cannot lock the folder for the render: " + systemReason(errnoOf(error)));
    }
    const std::string text =
        " the render of process " + std::to_string(GetCurrentProcessId()) + " (" + holder + ")\n";
    // The lock holds without the text too; the other render is only named less well.
    static_cast<void>(_chsize(fd_, 0) == 0 && _lseek(fd_, 0, SEEK_SET) == 0 &&
                      _write(fd_, text.data(), static_cast<unsigned>(text.size())) > 0);
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) {
        _close(fd_);
    }
}

}  // namespace kx::tool
