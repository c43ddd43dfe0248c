#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sys/file.h>
#include <system_error>

#include "host/run/host_error.h"
#include "tools/kxhost/folder_lock.h"
#include "tools/kxhost/system_reason.h"

namespace kx::tool {
namespace {

// What the holder wrote into the lock file, on one line.
std::string holderOf(int fd) {
    char text[512] = {};
    const ssize_t read = pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, read > 0 ? static_cast<std::size_t>(read) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) {
        holder.pop_back();
    }
    return holder.empty() ? "another render" : holder;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder, const std::string& holder) {
    const std::string path = (std::filesystem::path(folder) / ".kxhost-render.lock").string();
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        throw host::HostError(folder +
                              ": cannot lock the folder for the render: " + systemReason(errno));
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const std::string other = error == EWOULDBLOCK ? holderOf(fd_) : "";
        ::close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK) {
            throw host::HostError(folder + ": in use by " + other +
                                  "; one render writes into a folder at a time");
        }
        throw host::HostError(folder +
                              ": cannot lock the folder for the render: " + systemReason(error));
    }
    const std::string text =
        "the render of process " + std::to_string(getpid()) + " (" + holder + ")\n";
    // The lock holds without the text too; the other render is only named less well.
    static_cast<void>(ftruncate(fd_, 0) == 0 && pwrite(fd_, text.data(), text.size(), 0) > 0);
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace kx::tool
