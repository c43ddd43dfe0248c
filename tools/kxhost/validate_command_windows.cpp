#include <vector>

#include "host/run/host_error.h"
#include "tools/kxhost/commands.h"

// The validator's groups run each test in a child process and watch the plug-in's audio path
// through the allocator and the locks: that part of the host is built for Linux only so far,
// so kxhost.exe says so in one line rather than pass a plug-in it did not test.
namespace kx::tool {
namespace {

const std::vector<OptionRule>& noOptions() {
    static const std::vector<OptionRule> none;
    return none;
}

int refuse(const ParsedArguments& /*arguments*/, const CommandStreams& /*streams*/) {
    throw host::HostError(
        "validate runs on Linux only for now: its per-test child processes and its probes are "
        "not built for Windows yet (run it on the Linux build of the plug-in)");
}

}  // namespace

Command validateCommand() {
    return {"validate",
            "PLUGIN",
            "",
            "test a plug-in against the interface (Linux only for now)",
            "Runs on Linux only for now: kxhost.exe does not validate plug-ins yet.",
            &noOptions,
            &refuse};
}

}  // namespace kx::tool
