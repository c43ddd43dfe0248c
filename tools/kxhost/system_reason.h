#pragma once

#include <string>

namespace kx::tool {

// The system's reason for a failed call as kxhost says it, in lower case after the colon
// of its one line: "no space left on device", "permission denied".
std::string systemReason(int error);

}  // namespace kx::tool
