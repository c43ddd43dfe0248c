// Every command loads its plug-in once: the loader's own trace (glibc's LD_DEBUG) counts
// how often the library's initialisers run, which is once per real load.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/kxhost/tool_process.h"

namespace kx::test {
namespace {

// (Windows has no such trace on the program's standard error: Wine's loaddll channel writes
// to the file descriptor of the Wine process, past the test's redirection.)
#if !defined(_WIN32)

int loadsOf(const std::string& plugin, const std::string& trace) {
    const std::vector<std::string> lines = linesOf(trace);
    const std::string init = "calling init: " + plugin;
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        const std::size_t at = line.find(init);
        return at != std::string::npos && at + init.size() == line.size();
    }));
}

struct Command {
    const char* what;
    std::string plugin;
    std::vector<std::string> arguments;
    std::string input;
};

TEST(KxhostLoading, EveryCommandLoadsItsPluginOnce) {
    const std::string folder = freshFolder("loading");
    const std::vector<Command> commands = {
        {"info, single-part", KX_BPM_CLOCK_PATH, {"info", KX_BPM_CLOCK_PATH}, ""},
        {"info, split", KX_PANEL_SWITCH_PATH, {"info", "--json", KX_PANEL_SWITCH_PATH}, ""},
        {"render",
         KX_BPM_CLOCK_PATH,
         {"render", KX_BPM_CLOCK_PATH, "-o", folder, "--no-picture", "--seconds", "1", "--quiet"},
         ""},
        {"switch", KX_PANEL_SWITCH_PATH, {"switch", KX_PANEL_SWITCH_PATH, "3"}, ""},
        {"switch from input", KX_PANEL_SWITCH_PATH, {"switch", KX_PANEL_SWITCH_PATH}, "2\n5\n"},
    };
    for (const Command& command : commands) {
        const ToolRun run = runKxhost(command.arguments, command.input, {"LD_DEBUG=files"});
        EXPECT_EQ(run.status, 0) << command.what << ": " << run.err;
        EXPECT_EQ(loadsOf(command.plugin, run.err), 1) << command.what;
    }
}

#endif

}  // namespace
}  // namespace kx::test
