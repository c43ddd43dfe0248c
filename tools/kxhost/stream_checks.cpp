#include "tools/kxhost/stream_checks.h"

#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>

#include "host/run/host_error.h"

namespace kx::tool {
namespace {

// The system's reason, when the failed call left one.
std::string reason(int error) {
    if (error == 0) {
        return "";
    }
    // kxhost reads the text on its one thread and copies it at once.
    const char* text = std::strerror(error);  // NOLINT(concurrency-mt-unsafe)
    return std::string(" (") + text + ")";
}

}  // namespace

void flushChecked(std::ostream& out, const std::string& name) {
    if (!out) {
        // An earlier write failed; its reason is gone.
        throw host::HostError(name + ": cannot write");
    }
    errno = 0;
    out.flush();
    if (!out) {
        throw host::HostError(name + ": cannot write" + reason(errno));
    }
}

void checkRead(const std::istream& in, const std::string& name) {
    const int error = errno;
    if (in.bad()) {
        throw host::HostError(name + ": cannot read" + reason(error));
    }
}

}  // namespace kx::tool
