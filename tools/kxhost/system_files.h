#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::tool {

// What a render asks the system about processes and files, answered per platform
// (system_files_posix.cpp, system_files_windows.cpp).

// This process's number, as the names of its temporary files carry it.
int32_t thisProcess() noexcept;

// No process of that number runs any more: the files it left are nobody's.
bool processEnded(int32_t process) noexcept;

// Cuts `staged` after its first `whole` bytes and puts it in place of `target`, replacing a
// file there. Returns 0, or the errno-style reason it failed.
int putInPlace(const char* staged, uint64_t whole, const char* target) noexcept;

// The bytes a library of this platform starts with: "\177ELF", or "MZ" on Windows.
std::string_view libraryMagic() noexcept;

// What separates the folders of a list in the environment: ':', or ';' on Windows.
char folderListSeparator() noexcept;

// The folder the plug-ins are installed in: the install prefix's lib/karvex on Linux; on
// Windows lib\karvex beside the folder of kxhost.exe (bin\ in the installed SDK).
std::string installedPluginFolder();

}  // namespace kx::tool
