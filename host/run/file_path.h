#pragma once

#include <algorithm>
#include <filesystem>
#include <string>

namespace kx::host {

// A path the host was given as UTF-8, as the file system takes it: on Windows converted to
// the wide text its calls take, never through the ANSI code page (which has no letter for
// most names); on Linux the bytes as they are.
inline std::filesystem::path filePath(const std::string& utf8) {
    return {std::u8string(utf8.begin(), utf8.end())};
}

// The path as the Windows loader takes it: with backslashes, and a bare file name made one in
// the current folder, since the loader would search its path for it instead of opening the
// file the caller named.
inline std::filesystem::path windowsLoaderPath(const std::string& utf8) {
    std::string file = utf8.find_first_of("/\\") == std::string::npos ? ".\\" + utf8 : utf8;
    std::replace(file.begin(), file.end(), '/', '\\');
    return filePath(file);
}

}  // namespace kx::host
