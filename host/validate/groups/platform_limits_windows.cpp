#include "host/validate/groups/platform_limits.h"

namespace kx::host::validate {

// The probes not yet built for Windows: their groups say so rather than pass untested.
std::string unavailableHere(const std::string& group) {
    if (group == "real-time safety") {
        return "not applicable on Windows: the watch of allocations, locks, waits and sleeps on "
               "the audio path (patching the plug-in's import table) is not built yet";
    }
    return "";
}

}  // namespace kx::host::validate
