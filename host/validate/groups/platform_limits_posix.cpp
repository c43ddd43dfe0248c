#include "host/validate/groups/platform_limits.h"

namespace kx::host::validate {

// Every probe the groups use is built here.
std::string unavailableHere(const std::string& /*group*/) { return ""; }

}  // namespace kx::host::validate
