// A test's child: a crash or a hang ends the child, never the validator, and the tally
// names the entry it happened in.
#include "host/validate/child_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "host/validate/session.h"

namespace kx::test {
namespace {

using host::validate::ChildOutcome;
using host::validate::ChildTally;
using host::validate::runInChild;
using host::validate::Session;

constexpr std::chrono::milliseconds Limit{300};

TEST(ChildRun, ACrashIsReportedWithItsSignalAndEntry) {
    const ChildOutcome outcome = runInChild(
        [](ChildTally& tally) {
            Session session(tally, 1, 1);
            session.call("dispatch 3", "dispatch(3)", [] {});
            session.call("process", "process(start 0, count 64)", [] { raise(SIGSEGV); });
        },
        Limit);
    EXPECT_EQ(outcome.end, ChildOutcome::End::Crashed);
    EXPECT_EQ(outcome.status, SIGSEGV);
    ASSERT_GE(outcome.tally.currentEntry, 0);
    EXPECT_STREQ(outcome.tally.entries[outcome.tally.currentEntry].name, "process");
    EXPECT_EQ(outcome.tally.callsTotal, 2);
    EXPECT_STREQ(outcome.tally.recent[1], "2: process(start 0, count 64)");
}

TEST(ChildRun, AChildWithoutProgressIsKilledAsHung) {
    const ChildOutcome outcome = runInChild(
        [](ChildTally& tally) {
            Session session(tally, 1, 1);
            session.call("dispatch 0", "dispatch(0)", [] {
                for (;;) {
                    pause();
                }
            });
        },
        Limit);
    EXPECT_EQ(outcome.end, ChildOutcome::End::Hung);
    ASSERT_GE(outcome.tally.currentEntry, 0);
    EXPECT_STREQ(outcome.tally.entries[outcome.tally.currentEntry].name, "dispatch 0");
}

TEST(ChildRun, ASlowChildThatKeepsMakingCallsIsNotHung) {
    const ChildOutcome outcome = runInChild(
        [](ChildTally& tally) {
            Session session(tally, 1, 1);
            for (int call = 0; call < 10; ++call) {
                session.call("process", "process", [] { usleep(100000); });
            }
        },
        Limit);
    EXPECT_EQ(outcome.end, ChildOutcome::End::Exited);
    EXPECT_EQ(outcome.tally.entries[0].survived, 10);
}

}  // namespace
}  // namespace kx::test
