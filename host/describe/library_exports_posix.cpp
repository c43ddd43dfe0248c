#include "host/describe/elf_symbols.h"
#include "host/describe/library_exports.h"

namespace kx::host {

std::vector<std::string> libraryExports(const std::string& path) { return readElf(path).exports; }

}  // namespace kx::host
