#include "tools/kxhost/stream_checks.h"

#include <cerrno>
#include <istream>
#include <ostream>
#include <system_error>

#include "host/host_error.h"

namespace kx::tool {
namespace {

// The system's reason, when the failed call left one.
std::string reason(int error) {
    return error == 0 ? std::string()
                      : std::string(" (") + std::generic_category().message(error) + ")";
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
