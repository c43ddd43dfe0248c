// The host library's isolated run: the child's own status comes back as it is; a child that
// dies or ends inside a marked plug-in call is reported with the library, the entry and the
// sample, as the site stood when it died.
#include "host/isolate/isolated_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "host/run/host_error.h"
#include "host/run/plugin_calls.h"
#include "tests/support/load_error.h"

namespace kx::test {
namespace {

using testing::HasSubstr;

std::string failureOf(const std::function<int()>& body) {
    const std::string error = errorOf([&] { host::runIsolated(body); });
    return error.empty() ? "no failure" : error;
}

TEST(IsolatedRun, TheChildsStatusComesBackOutsideAnyPlugin) {
    EXPECT_EQ(host::runIsolated([] { return 7; }), 7);
    // A call that returned leaves nothing marked.
    EXPECT_EQ(host::runIsolated([] {
                  host::callPlugin("fine.so", host::PluginEntry::Main, -1, -1, [] { return 0; });
                  return 0;
              }),
              0);
    EXPECT_EQ(failureOf([]() -> int { std::_Exit(5); }), "no failure");
}

TEST(IsolatedRun, AnEndInsideAPluginCallNamesIt) {
    EXPECT_EQ(failureOf([]() -> int {
                  const host::PluginCall call("gone.so", host::PluginEntry::Process, -1, 4096);
                  std::raise(SIGABRT);
                  return 0;
              }),
              "gone.so crashed (aborted) in its process entry at sample 4096");
    EXPECT_EQ(failureOf([]() -> int {
                  const host::PluginCall call("quits.kxm", host::PluginEntry::Dispatcher, 6);
                  std::_Exit(4);
              }),
              "quits.kxm ended the process (exit status 4) in its dispatcher entry (opcode 6)");
    // The inner of two nested calls is the one that stands.
    EXPECT_EQ(failureOf([]() -> int {
                  const host::PluginCall outer("outer.so", host::PluginEntry::Main);
                  const host::PluginCall inner("inner.so", host::PluginEntry::Load);
                  std::raise(SIGABRT);
                  return 0;
              }),
              "inner.so crashed (aborted) while it was loaded");
    EXPECT_THAT(failureOf([]() -> int {
                    std::raise(SIGABRT);
                    return 0;
                }),
                HasSubstr("outside the plug-in's entries"));
}

TEST(PluginCalls, AnExceptionLetOutOfAnEntrySaysWhereItCameFrom) {
    try {
        host::callPlugin("throws.so", host::PluginEntry::Event, -1, 128,
                         []() -> int { throw std::runtime_error("no room"); });
        ADD_FAILURE() << "nothing thrown";
    } catch (const host::HostError& error) {
        EXPECT_STREQ(error.what(),
                     "throws.so threw an exception (no room) in its event entry at sample 128");
    }
    EXPECT_EQ(host::pluginCallSite().depth.load(), 0);
}

}  // namespace
}  // namespace kx::test
