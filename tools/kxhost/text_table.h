#pragma once

#include <string>
#include <vector>

namespace kx::tool {

// Rows of words in columns padded to their widest entry, two blanks apart, each line
// starting with `indent`. No line ends in blanks.
std::string formatTable(const std::vector<std::vector<std::string>>& rows,
                        const std::string& indent = "  ");

}  // namespace kx::tool
