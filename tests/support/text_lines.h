#pragma once

#include <string>
#include <vector>

namespace kx::test {

// The lines of a text, without their line feeds; a last line without one counts too.
std::vector<std::string> linesOf(const std::string& text);

}  // namespace kx::test
