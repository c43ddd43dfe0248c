#include "host/probe/import_watch.h"
#include "host/probe/realtime_watch.h"

namespace kx::host::realtime {

bool watchImportsOf(const std::string& /*path*/) noexcept { return hooked(); }

}  // namespace kx::host::realtime
