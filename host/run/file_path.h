#pragma once

#include <filesystem>
#include <string>

namespace kx::host {

// A path the host was given as UTF-8, as the file system takes it: on Windows converted to
// the wide text its calls take, never through the ANSI code page (which has no letter for
// most names); on Linux the bytes as they are.
inline std::filesystem::path filePath(const std::string& utf8) {
    return {std::u8string(utf8.begin(), utf8.end())};
}

}  // namespace kx::host
