#pragma once

#include <string>

namespace kx::host::validate {

// Why the group of that name cannot run on this platform, in words that say which platform
// ("not applicable on Windows: ..."); empty when it can.
std::string unavailableHere(const std::string& group);

}  // namespace kx::host::validate
