#pragma once

#include <string>
#include <vector>

namespace kx::host {

// The names a library file exports, sorted: the dynamic symbols an ELF library defines, or
// the names of a DLL's export table, with an export that has only an ordinal as
// "ordinal N". Throws std::runtime_error when the file cannot be read as such a library.
std::vector<std::string> libraryExports(const std::string& path);

}  // namespace kx::host
