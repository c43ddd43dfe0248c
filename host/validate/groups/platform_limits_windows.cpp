#include "host/validate/groups/platform_limits.h"

namespace kx::host::validate {

// Every group's probes are built for Windows; a probe that is not says so here, in its
// group, rather than pass untested.
std::string unavailableHere(const std::string& /*group*/) { return ""; }

}  // namespace kx::host::validate
