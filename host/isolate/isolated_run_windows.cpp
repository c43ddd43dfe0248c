#include "host/isolate/isolated_run.h"

namespace kx::host {

// Windows, for now: the body runs in this process, and a crash inside it ends the process,
// whose unhandled-exception filter (kxhost.exe's main) reports it by its exception code and
// the entry it was in.
int runIsolated(const std::function<int()>& body) { return body(); }

}  // namespace kx::host
