#include "tools/kxhost/stream_checks.h"

#include <cerrno>
#include <istream>
#include <ostream>

#include "host/run/host_error.h"
#include "tools/kxhost/descriptor_output.h"
#include "tools/kxhost/system_reason.h"

namespace kx::tool {
namespace {

// The system's reason, when the failed call left one.
std::string reason(int error) {
    if (error == 0) {
        return "";
    }
    return ": " + systemReason(error);
}

}  // namespace

void flushChecked(std::ostream& out, const std::string& name) {
    if (!out) {
        // An earlier write failed: its reason is kept by a buffer that keeps it.
        const auto* kept = dynamic_cast<const DescriptorOutput*>(out.rdbuf());
        throw host::HostError(name + ": cannot write" + reason(kept ? kept->firstError() : 0));
    }
    errno = 0;
    out.flush();
    if (!out) {
        throw host::HostError(name + ": cannot write" + reason(errno));
    }
}

void writeChecked(std::ostream& out, const std::string& text, const std::string& name) {
    if (!out) {
        flushChecked(out, name);
    }
    errno = 0;
    out << text;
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
