#pragma once

#include <string>

namespace kx::tool {

// One render per output folder at a time: an advisory lock on DIR/.kxhost-render.lock, held
// while it lives. The file says who holds it, for the render that is refused.
class FolderLock {
public:
    // Takes the lock of `folder` for `holder` ("bpm_clock.so"). Throws HostError naming the
    // other render when another holds it, or naming the folder when it cannot be locked.
    FolderLock(const std::string& folder, const std::string& holder);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    int fd_ = -1;
};

}  // namespace kx::tool
