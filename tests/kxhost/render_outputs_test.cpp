// kxhost render checks what it needs before it renders (the output folder, the files, the
// picture's program), so that nothing is rendered in vain; and a file that fails while it is
// written does not take the summary with it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/kxhost/test_modules.h"
#include "tests/kxhost/tool_process.h"

namespace kx::test {
namespace {

using testing::HasSubstr;

// A module that would end the process at sample 4096: a check made after the render would
// never be reached.
const std::string LateExit = testModule("crashing_process_exit");

TEST(KxhostRenderChecks, WhatTheRenderNeedsIsCheckedBeforeIt) {
    const std::string folder = freshFolder("checks");
    std::filesystem::create_directories(folder + "/crashing_process_exit.wav");
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> environment;
        std::string message;
    };
    const Case cases[] = {
        {{"render", LateExit, "-o", "/proc/kxhost-out"}, {}, "/proc/kxhost-out: cannot make"},
        {{"render", LateExit, "-o", folder, "--no-picture"},
         {},
         "crashing_process_exit.wav: cannot write"},
#if !defined(_WIN32)  // on Windows the picture is optional: the render goes on without it
        {{"render", LateExit, "-o", folder + "/other"},
         {"PATH=/nonexistent"},
         "gnuplot is not installed"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        expectOneErrorLine(runKxhost(c.words, "", c.environment), 1, HasSubstr(c.message));
    }
    std::filesystem::remove_all(folder);
}

#if !defined(_WIN32)
// The disk fills under the WAV: the summary still comes, the WAV's failure is the one line
// on standard error, and no file of this render is put in place.
TEST(KxhostRenderChecks, AFileThatFailsStillLeavesTheSummary) {
    const std::string folder = freshFolder("full");
    const ToolRun run = runKxhostWithFileLimit(
        {"render", KX_BPM_CLOCK_PATH, "-o", folder, "--seconds", "3", "--start-at", "0.5"}, 200000);
    expectOneErrorLine(run, 1, HasSubstr(folder + "/bpm_clock.wav: cannot write: file too large"));
    EXPECT_THAT(run.err, HasSubstr("no file was put in place"));
    EXPECT_THAT(run.out, HasSubstr("Pulse Out: "));
    EXPECT_THAT(run.out, testing::Not(HasSubstr("wrote:")));
    EXPECT_FALSE(std::filesystem::exists(folder + "/bpm_clock.wav"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/bpm_clock-edges.csv"));
    std::filesystem::remove_all(folder);
}
#endif

}  // namespace
}  // namespace kx::test
