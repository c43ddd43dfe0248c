// Each module broken on purpose is caught by the validator test meant for its fault, with
// the figure that shows it; the same module unbroken passes every test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "host/probe/system_call_watch.h"
#include "host/run/single_part_host.h"
#include "host/validate/child_run.h"
#include "host/validate/test_case.h"
#include "host/validate/validator.h"
#include "tests/support/sanitized_build.h"
#include "tests/validate/report_reading.h"

namespace kx::test {
namespace {

using host::validate::ValidationReport;
using testing::HasSubstr;

ValidationReport validateAtStrictness1(const char* path,
                                       host::validate::ValidationOptions options = {}) {
    options.strictness = 1;
    options.seed = 7;
    return host::validate::validate(path, options);
}

TEST(BrokenModules, TheUnbrokenModulePassesEveryTest) {
    const ValidationReport report = validateAtStrictness1(KX_UNBROKEN_MODULE_PATH);
    EXPECT_TRUE(report.passed()) << testing::PrintToString(failedGroups(report));
    EXPECT_GT(report.entries.at("process").tried, 1000);
}

TEST(BrokenModules, OneSamplePastTheBlockIsAWriteOutsideIt) {
    const ValidationReport report = validateAtStrictness1(KX_BROKEN_WRITES_PAST_BLOCK_PATH);
    EXPECT_THAT(verdictIn(report, "processing"), HasSubstr("2 written outside the block"));
    EXPECT_GT(report.output.writtenOutside, 0);
    EXPECT_EQ(report.output.unwritten, 0);
}

TEST(BrokenModules, ASampleLeftAloneIsUnwritten) {
    const ValidationReport report = validateAtStrictness1(KX_BROKEN_LEAVES_A_SAMPLE_UNWRITTEN_PATH);
    EXPECT_THAT(verdictIn(report, "processing"), HasSubstr("2 samples unwritten"));
    EXPECT_GT(report.output.unwritten, 0);
    EXPECT_EQ(report.output.writtenOutside, 0);
}

TEST(BrokenModules, AnAllocationInProcessFailsRealTimeSafety) {
    const ValidationReport report = validateAtStrictness1(KX_BROKEN_ALLOCATES_IN_PROCESS_PATH);
    EXPECT_THAT(failedGroups(report), testing::ElementsAre("real-time safety"));
    const auto& process = report.audioPath[static_cast<int>(host::realtime::AudioEntry::Process)];
    EXPECT_GT(process.allocations, 0);
    EXPECT_EQ(process.allocations, process.releases);
}

TEST(BrokenModules, ALockInProcessFailsRealTimeSafety) {
    const ValidationReport report = validateAtStrictness1(KX_BROKEN_LOCKS_IN_PROCESS_PATH);
    EXPECT_THAT(failedGroups(report), testing::ElementsAre("real-time safety"));
    EXPECT_THAT(verdictIn(report, "real-time safety"), HasSubstr("locks"));
    EXPECT_GT(report.audioPath[static_cast<int>(host::realtime::AudioEntry::Process)].locks, 0);
}

// Every way of blocking on the audio path is counted as what it is, whether it went through a
// library's function or straight to the kernel, and fails the real-time group alone. Where
// the program cannot watch system calls (under the sanitizers) only the functions are
// counted.
TEST(BrokenModules, EveryWayOfBlockingInProcessFailsRealTimeSafety) {
    using Counts = host::realtime::Counts;
    const struct Case {
        const char* path;
        int64_t Counts::*counted;
        const char* shown;
        bool seenByTheKernelOnly;
    } cases[] = {
        {KX_BROKEN_WAITS_WITH_A_TIMEOUT_PATH, &Counts::locks, "locks", false},
        {KX_BROKEN_LOCKS_A_C11_MUTEX_PATH, &Counts::locks, "locks", false},
        {KX_BROKEN_WAITS_ON_A_SEMAPHORE_PATH, &Counts::locks, "locks", false},
        {KX_BROKEN_SLEEPS_PATH, &Counts::sleeps, "sleeps", false},
        {KX_BROKEN_WAITS_ON_A_RAW_FUTEX_PATH, &Counts::waits, "waiting system calls", true},
        {KX_BROKEN_WRITES_BY_SYSTEM_CALL_PATH, &Counts::inputOutput, "file or socket I/O calls",
         true},
        {KX_BROKEN_MAPS_MEMORY_BY_SYSTEM_CALL_PATH, &Counts::mappings, "memory map changes", true},
        {KX_BROKEN_WRITES_A_FILE_PATH, &Counts::inputOutput, "file or socket I/O calls", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        if (test.seenByTheKernelOnly && !host::realtime::systemCallsWatchable()) {
            continue;
        }
        const ValidationReport report = validateAtStrictness1(test.path);
        EXPECT_THAT(failedGroups(report), testing::ElementsAre("real-time safety"));
        EXPECT_THAT(verdictIn(report, "real-time safety"), HasSubstr(test.shown));
        const Counts& process =
            report.audioPath[static_cast<int>(host::realtime::AudioEntry::Process)];
        EXPECT_GT(process.*test.counted, 0);
        // A call counted by its function is not counted again as the system call it makes.
        EXPECT_EQ(process.total(), process.*test.counted + process.allocations + process.releases);
    }
}

// A module that spends all of its block's time in each process call fails the real-time
// group with the figures; the group is run alone, since the module is slow everywhere.
TEST(BrokenModules, AProcessCallThatTakesItsWholeBlockFailsItsBudget) {
    host::validate::ValidationOptions options;
    options.plugin = KX_BROKEN_SPINS_FOR_ITS_BLOCK_PATH;
    options.strictness = 1;
    options.onlyGroups = {"real-time safety"};
    const ValidationReport report = host::validate::validate(options.plugin, options);
    EXPECT_THAT(failedGroups(report), testing::ElementsAre("real-time safety"));
    const std::string verdict = verdictIn(report, "real-time safety");
    EXPECT_THAT(verdict, testing::MatchesRegex("median process call of 256 samples at 48000 Hz "
                                               "took [0-9]+ µs, [0-9]+ % of its 5333 µs budget; "
                                               "the limit is 50 %"));
}

// Every block of one sample hangs: the first hang is the failure shown, and the tests after
// it are judged too, each hang waited for with the shorter limit.
TEST(BrokenModules, AHangOnAOneSampleBlockIsReportedAsAHangInProcess) {
    host::validate::ValidationOptions options;
    options.testTimeLimit = std::chrono::milliseconds{400};
    options.limitAfterHang = std::chrono::milliseconds{100};
    const ValidationReport report =
        validateAtStrictness1(KX_BROKEN_HANGS_ON_ONE_SAMPLE_PATH, options);
    EXPECT_GT(report.hangs, 1);
    const auto first = std::find_if(report.tests.begin(), report.tests.end(),
                                    [](const auto& test) { return !test.passed; });
    ASSERT_NE(first, report.tests.end());
    EXPECT_EQ(first->verdict, "hung in process");
    EXPECT_THAT(first->calls.back(), HasSubstr("count 1)"));
    EXPECT_TRUE(std::none_of(report.tests.begin(), report.tests.end(),
                             [](const auto& test) { return test.verdict.starts_with("not run"); }));
}

// The run's time limit ends it whatever the module does: the test running then is stopped,
// and none after it runs. A test's own limit is longer than the run here, so the first
// hang is still running when the run's time is up.
TEST(BrokenModules, TheRunStopsAtItsTimeLimit) {
    host::validate::ValidationOptions options;
    options.runTimeLimit = std::chrono::milliseconds{3000};
    options.testTimeLimit = std::chrono::milliseconds{60000};
    const ValidationReport report =
        validateAtStrictness1(KX_BROKEN_HANGS_ON_ONE_SAMPLE_PATH, options);
    const auto stopped = std::find_if(report.tests.begin(), report.tests.end(),
                                      [](const auto& test) { return !test.passed; });
    ASSERT_NE(stopped, report.tests.end());
    EXPECT_THAT(stopped->verdict, testing::StartsWith("stopped: the run's time was up (in "));
    EXPECT_EQ(report.hangs, 0);
    EXPECT_TRUE(std::all_of(stopped + 1, report.tests.end(), [](const auto& test) {
        return test.verdict == "not run: the run's time was up";
    }));
    options.runTimeLimit = std::chrono::milliseconds{0};
    for (const auto& test : validateAtStrictness1(KX_UNBROKEN_MODULE_PATH, options).tests) {
        EXPECT_EQ(test.verdict, "not run: the run's time was up") << test.name;
    }
}

// Every system call the watch counts, made raw in every process call by a module of its own
// (broken_calls_NAME.so): counted as its kind and as nothing else, by the real-time group
// alone.
struct WatchedCall {
    std::string name;
    std::string counted;  // how the verdict shows its 200 calls
};

void PrintTo(const WatchedCall& call, std::ostream* out) { *out << call.name; }

std::vector<WatchedCall> watchedCalls() {
    std::vector<WatchedCall> calls;
    for (const auto& [names, counted] :
         {std::pair{KX_WAITING_SYSTEM_CALLS, "waiting system calls"},
          std::pair{KX_INPUT_OUTPUT_SYSTEM_CALLS, "file or socket I/O calls"},
          std::pair{KX_MAPPING_SYSTEM_CALLS, "memory map changes"}}) {
        std::istringstream words(names);
        for (std::string name; words >> name;) {
            calls.push_back({name, counted});
        }
    }
    return calls;
}

class EachWatchedSystemCall : public testing::TestWithParam<WatchedCall> {};

TEST_P(EachWatchedSystemCall, IsCountedAsItsKindByTheRealTimeGroupAlone) {
    if (!host::realtime::systemCallsWatchable()) {
        GTEST_SKIP() << "this program cannot watch system calls; only the hooks count";
    }
    const std::string path =
        std::string(KX_TEST_MODULES_DIR "/broken_calls_") + GetParam().name + ".so";
    const ValidationReport report = validateAtStrictness1(path.c_str());
    EXPECT_THAT(failedGroups(report), testing::ElementsAre("real-time safety"));
    std::string expected =
        "during process: 0 allocations, 0 releases, 0 locks, 0 sleeps, 0 waiting system calls, "
        "0 file or socket I/O calls, 0 memory map changes";
    expected.replace(expected.find("0 " + GetParam().counted), 1, "200");
    EXPECT_EQ(verdictIn(report, "real-time safety"), expected);
}

INSTANTIATE_TEST_SUITE_P(SystemCalls, EachWatchedSystemCall, testing::ValuesIn(watchedCalls()),
                         [](const testing::TestParamInfo<WatchedCall>& call) {
                             return call.param.name;
                         });

TEST(BrokenModules, ACrashOnAnUnknownOpcodeIsFoundByTheDispatcherFuzz) {
    const ValidationReport report = validateAtStrictness1(KX_BROKEN_CRASHES_ON_UNKNOWN_OPCODE_PATH);
    EXPECT_THAT(failedGroups(report), testing::ElementsAre("dispatcher fuzz"));
    EXPECT_THAT(verdictIn(report, "dispatcher fuzz"), HasSubstr("crashed with SIGILL in dispatch"));
    EXPECT_GT(report.crashes, 0);
    // The report gives the seed and the calls that lead to the crash, the crashing one last.
    std::ostringstream printed;
    host::validate::printReport(report, printed);
    EXPECT_THAT(printed.str(), HasSubstr("--seed 7"));
    const auto crashed = std::find_if(report.tests.begin(), report.tests.end(),
                                      [](const auto& test) { return !test.passed; });
    ASSERT_NE(crashed, report.tests.end());
    ASSERT_FALSE(crashed->calls.empty());
    EXPECT_THAT(crashed->calls.back(), HasSubstr("dispatch("));
}

TEST(BrokenModules, TheJsonReportSaysTheSameAsTheText) {
    const ValidationReport report = validateAtStrictness1(KX_BROKEN_CRASHES_ON_UNKNOWN_OPCODE_PATH);
    const nlohmann::json json = nlohmann::json::parse(host::validate::reportJson(report, 1));
    EXPECT_EQ(json["passed"], false);
    EXPECT_EQ(json["seed"], "7");
    EXPECT_EQ(json["crashes"], report.crashes);
    EXPECT_EQ(json["tests"].size(), report.tests.size());
    const auto crashed = std::find_if(json["tests"].begin(), json["tests"].end(),
                                      [](const nlohmann::json& test) { return !test["passed"]; });
    ASSERT_NE(crashed, json["tests"].end());
    EXPECT_EQ((*crashed)["group"], "dispatcher fuzz");
    EXPECT_THAT((*crashed)["entry"].get<std::string>(), HasSubstr("dispatch"));
    EXPECT_FALSE((*crashed)["calls"].empty());
    const auto process =
        std::find_if(json["callsPerEntry"].begin(), json["callsPerEntry"].end(),
                     [](const nlohmann::json& entry) { return entry["entry"] == "process"; });
    ASSERT_NE(process, json["callsPerEntry"].end());
    EXPECT_EQ((*process)["tried"], report.entries.at("process").tried);
}

TEST(BrokenModules, AnInstanceThatKeepsMemoryLeaksPerCycle) {
    const ValidationReport report = validateAtStrictness1(KX_BROKEN_LEAKS_PER_INSTANCE_PATH);
    EXPECT_THAT(failedGroups(report), testing::ElementsAre("leaks"));
    EXPECT_GE(report.leakedBytesPerCycle, 256.0);  // the module keeps 256 bytes per instance
}

TEST(BrokenModules, TheSwitchPassesEveryTest) {
    const ValidationReport report = validateAtStrictness1(KX_PANEL_SWITCH_PATH);
    EXPECT_TRUE(report.passed()) << testing::PrintToString(failedGroups(report));
    EXPECT_GT(report.entries.at("event entry").tried, 100);
}

// The inputs carry real signals, and every buffer is checked after each block: each fault in
// what a module does with its input is caught, naming the pin, the sample and the value, by
// the groups that process audio and by none that does not; a fault that shows only after
// seconds of silence, by the long runs alone.
struct SignalFault {
    const char* name;
    const char* path;
    std::vector<std::string> groups;  // the only groups that fail; empty: every audio group
    std::vector<std::string> told;    // what the first failure says
};

class SignalFaults : public testing::TestWithParam<SignalFault> {};

TEST_P(SignalFaults, AreCaughtWhereAudioIsProcessedNamingPinSampleAndValue) {
    const ValidationReport report = validateAtStrictness1(GetParam().path);
    const std::vector<std::string> failed = failedGroups(report);
    if (GetParam().groups.empty()) {
        EXPECT_THAT(failed, testing::IsSupersetOf({"processing", "lifecycle"}));
        EXPECT_THAT(failed, testing::Not(testing::Contains("description")));
    } else {
        EXPECT_EQ(failed, GetParam().groups);
    }
    const std::string verdict = verdictIn(report, failed.empty() ? "" : failed.front());
    for (const std::string& told : GetParam().told) {
        EXPECT_THAT(verdict, HasSubstr(told));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modules, SignalFaults,
    testing::Values(
        SignalFault{"GainOverflows",
                    KX_GAIN_OVERFLOWS_PATH,
                    {},
                    {"first pin 1 \"Out\", sample ", "inf (bits 0x"}},
        SignalFault{"WritesIntoItsInput",
                    KX_GAIN_WRITES_INTO_INPUT_PATH,
                    {},
                    {"input samples changed", "first pin 0 \"In\", sample ",
                     "an input the module may only read changed from "}},
        SignalFault{"WritesItsInputOnePastTheBlock",
                    KX_GAIN_WRITES_INPUT_PAST_BLOCK_PATH,
                    {},
                    {" 1 input samples changed", "first pin 0 \"In\", sample ", " to 0 (bits "}},
        SignalFault{"DecaysToSubnormalsInSilence",
                    KX_GAIN_FOLLOWS_ENVELOPE_PATH,
                    {"long runs"},
                    {"s into the silence", "subnormal", "first pin 1 \"Out\", sample "}},
        SignalFault{"WritesInfinity",
                    KX_TEST_MODULES_DIR "/gain_writes_infinity.so",
                    {},
                    {" 0 NaN, 1 infinite, ", "inf (bits 0x7F800000) written inside the block"}},
        SignalFault{"WritesASubnormal",
                    KX_TEST_MODULES_DIR "/gain_writes_a_subnormal.so",
                    {},
                    {" 0 infinite, 1 subnormal, ", "written inside the block"}},
        SignalFault{"SplitLeavesTheLastSampleUnwritten",
                    KX_FILLER_LEAVES_THE_LAST_SAMPLE_PATH,
                    {},
                    {"1 samples unwritten", "left unwritten inside the block"}},
        SignalFault{"SplitWritesNan",
                    KX_FILLER_WRITES_NAN_PATH,
                    {},
                    {"1 NaN", "first pin 0 \"Out\", sample ", "nan (bits 0x7FC00000)"}}),
    [](const auto& param) { return std::string(param.param.name); });

// A gain of 0.5 passes whatever its input carries: huge values stay finite, and subnormals
// it passes on are its input's, not its own.
TEST(SoundModules, AHalfGainPassesEveryTest) {
    const ValidationReport report = validateAtStrictness1(KX_SOUND_HALF_GAIN_PATH);
    EXPECT_TRUE(report.passed()) << testing::PrintToString(failedGroups(report));
    EXPECT_GT(report.entries.at("process").tried, 1000);
}

// A record the host lends the module to fill is the host's again once the call returns: a
// module that keeps the descriptor's address and reads it in its next call faults there, in
// the description's own asks and in the guarded records' walk, and the crash says what was
// read.
TEST(BrokenModules, APinDescriptorKeptPastItsCallFaultsWhereRecordsAreLent) {
    if (SanitizedBuild) {
        GTEST_SKIP() << "the address sanitizer reports the module's read of the host's own "
                        "descriptor, gone from the stack, before any test runs";
    }
    const ValidationReport report = validateAtStrictness1(KX_BROKEN_KEEPS_THE_PIN_DESCRIPTOR_PATH);
    for (const char* group : {"description", "guarded records"}) {
        EXPECT_EQ(verdictIn(report, group),
                  "crashed with SIGSEGV in dispatch 6: a record the host lent the module to fill "
                  "was used after the call that filled it returned")
            << group;
    }
    // Elsewhere the host's own descriptors lie in memory that stays readable.
    EXPECT_THAT(failedGroups(report), testing::ElementsAre("description", "guarded records"));
}

// Names stored by the linker inside one another ("Running" as the tail of "Tempo Running")
// are two sound texts. The host's own walk shows the linker did share them, but for the
// address sanitizer, which keeps every string constant apart in redzones of its own.
TEST(SoundModules, NamesSharingTheirTailsThroughTheLinkerPass) {
    if (!SanitizedBuild) {
        const host::SinglePartPlugin plugin(KX_SOUND_SHARES_NAME_TAILS_PATH);
        host::SinglePartInstance instance(plugin);
        PinDescriptor first{};
        PinDescriptor second{};
        ASSERT_TRUE(instance.pinDescriptor(0, first) && instance.pinDescriptor(1, second));
        ASSERT_STREQ(first.name, "Tempo Running");
        EXPECT_EQ(second.name, first.name + 6);
    }
    const ValidationReport report = validateAtStrictness1(KX_SOUND_SHARES_NAME_TAILS_PATH);
    EXPECT_TRUE(report.passed()) << testing::PrintToString(failedGroups(report));
}

// An event posted from memory that cannot be read is caught before the host reads it, and
// answered 0; every other group's host reads it and the test crashes in the process entry.
TEST(BrokenModules, AnUnreadableEventPostedIsNamedBeforeTheHostReadsIt) {
    const ValidationReport report =
        validateAtStrictness1(KX_FOLLOWER_POSTS_AN_UNREADABLE_EVENT_PATH);
    EXPECT_THAT(verdictIn(report, "guarded records"),
                HasSubstr("processing service 19: the event cannot be read whole, 24 bytes (at "
                          "0x00000010, "));
    for (const auto& test : report.tests) {
        if (!test.passed && test.group != "guarded records") {
            EXPECT_THAT(test.verdict, HasSubstr("crashed with SIGSEGV")) << test.group;
        }
    }
}

// The clock keeps the pace of the first second through every odd time information.
TEST(SoundModules, AClockThatIgnoresTimeInformationItCannotUsePasses) {
    const ValidationReport report = validateAtStrictness1(KX_PULSE_CLOCK_MODULE_PATH);
    EXPECT_TRUE(report.passed()) << testing::PrintToString(failedGroups(report));
}

// The module fills the block size it was told, up to 16384 samples, into the buffer it
// asked for once at open.
TEST(SoundModules, ASplitModuleFillingTheBlockSizeItWasToldPasses) {
    const ValidationReport report = validateAtStrictness1(KX_BLOCK_FILLER_MODULE_PATH);
    EXPECT_TRUE(report.passed()) << testing::PrintToString(failedGroups(report));
}

// Every kind of try at a lock returns at once: allowed, and shown as what it is.
TEST(SoundModules, TriesAtLocksInProcessPassAndAreShown) {
    const ValidationReport report = validateAtStrictness1(KX_SOUND_TRIES_LOCKS_PATH);
    EXPECT_TRUE(report.passed()) << testing::PrintToString(failedGroups(report));
    const auto& process = report.audioPath[static_cast<int>(host::realtime::AudioEntry::Process)];
    EXPECT_EQ(process.locks, 0);
    EXPECT_GE(process.tries, 6);
    std::ostringstream printed;
    host::validate::printReport(report, printed);
    EXPECT_THAT(printed.str(), HasSubstr("tries that cannot block (allowed)"));
}

// Each kind of try alone is shown as a try, and passes: none is counted as anything that
// blocks, and none goes uncounted.
TEST(SoundModules, EachKindOfTryIsShownAsATry) {
    for (const char* call : {"mutex_trylock", "rwlock_tryrdlock", "rwlock_trywrlock",
                             "spin_trylock", "sem_trywait", "mtx_trylock"}) {
        const std::string path =
            std::string(KX_TEST_MODULES_DIR "/sound_tries_with_") + call + ".so";
        SCOPED_TRACE(path);
        const ValidationReport report = validateAtStrictness1(path.c_str());
        EXPECT_TRUE(report.passed()) << testing::PrintToString(failedGroups(report));
        const auto& process =
            report.audioPath[static_cast<int>(host::realtime::AudioEntry::Process)];
        EXPECT_EQ(process.locks, 0);
        EXPECT_GT(process.tries, 0);
        EXPECT_EQ(process.total(), 0);
    }
}

// Before open the module writes nothing: nothing is asked of it then but to survive and
// keep outside the block. A write outside the block before open still fails there.
TEST(SoundModules, AModuleSilentBeforeOpenPasses) {
    const ValidationReport report = validateAtStrictness1(KX_SOUND_SILENT_BEFORE_OPEN_PATH);
    EXPECT_TRUE(report.passed()) << testing::PrintToString(failedGroups(report));
    const ValidationReport past = validateAtStrictness1(KX_BROKEN_WRITES_PAST_BLOCK_PATH);
    const auto beforeOpen =
        std::find_if(past.tests.begin(), past.tests.end(),
                     [](const auto& test) { return test.name == "process before open"; });
    ASSERT_NE(beforeOpen, past.tests.end());
    EXPECT_THAT(beforeOpen->verdict, HasSubstr("written outside the block"));
}

// The same module unbroken: it posts pin updates, binds once, writes only while open and
// keeps its state per instance.
TEST(SoundModules, TheLevelFollowerPassesEveryTest) {
    const ValidationReport report = validateAtStrictness1(KX_LEVEL_FOLLOWER_MODULE_PATH);
    EXPECT_TRUE(report.passed()) << testing::PrintToString(failedGroups(report));
}

}  // namespace
}  // namespace kx::test
