#include "host/probe/import_watch.h"
#include "host/probe/realtime_watch.h"

namespace kx::host::realtime {

bool watchImportsOf(const std::string& /*path*/) noexcept { return hooked(); }

const char* unwatchedReason() noexcept {
    return "the allocation and lock hooks are not linked into this program";
}

}  // namespace kx::host::realtime
