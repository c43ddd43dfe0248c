#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "tools/kxhost/system_files.h"

namespace kx::tool {

int32_t thisProcess() noexcept { return static_cast<int32_t>(getpid()); }

bool processEnded(int32_t process) noexcept { return kill(process, 0) != 0 && errno == ESRCH; }

int putInPlace(const char* staged, uint64_t whole, const char* target) noexcept {
    if (truncate(staged, static_cast<off_t>(whole)) != 0 || std::rename(staged, target) != 0) {
        return errno;
    }
    return 0;
}

std::string_view libraryMagic() noexcept { return "\177ELF"; }

char folderListSeparator() noexcept { return ':'; }

std::string installedPluginFolder() { return KX_PLUGIN_FOLDER; }

}  // namespace kx::tool
