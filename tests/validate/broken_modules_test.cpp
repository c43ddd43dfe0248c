// Each module broken on purpose is caught by the validator test meant for its fault, with
// the figure that shows it; the same module unbroken passes every test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "host/validate/validator.h"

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

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

std::vector<std::string> failedGroups(const ValidationReport& report) {
    std::vector<std::string> groups;
    for (const auto& test : report.tests) {
        if (!test.passed && std::find(groups.begin(), groups.end(), test.group) == groups.end()) {
            groups.push_back(test.group);
        }
    }
    return groups;
}

std::string verdictIn(const ValidationReport& report, const std::string& group) {
    for (const auto& test : report.tests) {
        if (test.group == group && !test.passed) {
            return test.verdict;
        }
    }
    return "";
}

// A module broken one way, the one group that must catch it, and what its verdict says.
struct CaughtFault {
    const char* name;
    const char* path;
    const char* group;
    const char* verdict;
};

void PrintTo(const CaughtFault& fault, std::ostream* out) { *out << fault.name; }

class CaughtByItsGroup : public testing::TestWithParam<CaughtFault> {};

TEST_P(CaughtByItsGroup, AndByNoOther) {
    const ValidationReport report = validateAtStrictness1(GetParam().path);
    EXPECT_EQ(failedGroups(report), std::vector<std::string>{GetParam().group});
    EXPECT_THAT(verdictIn(report, GetParam().group), HasSubstr(GetParam().verdict));
}

INSTANTIATE_TEST_SUITE_P(
    BrokenModules, CaughtByItsGroup,
    testing::Values(
        CaughtFault{"ARefusedPinIndexWritingTheRecord", KX_BROKEN_CLEARS_REFUSED_RECORDS_PATH,
                    "description", "pin 3: no such pin, but the record was written"},
        CaughtFault{"APinNameThatChangesFromAskToAsk", KX_BROKEN_NAMES_CHANGE_PER_ASK_PATH,
                    "description", "pin 0: texts differ between two asks"},
        CaughtFault{"AnExportBesidesMain", KX_BROKEN_EXPORTS_MORE_THAN_MAIN_PATH, "loading",
                    "exports brokenVersion, main"},
        CaughtFault{"AClockThatLosesItsPaceAfterOddTimeInformation",
                    KX_BROKEN_PULSE_CLOCK_PACE_PATH, "time information",
                    "after the fuzzed time information, 0 edges in a second at 120 BPM"},
        CaughtFault{"ANegativePinIndexDescribed", KX_BROKEN_DESCRIBES_NEGATIVE_INDEXES_PATH,
                    "description", "pin -1: answered 1"},
        CaughtFault{"APinNameWithAControlCharacter",
                    KX_BROKEN_PIN_NAME_ENDS_IN_A_CARRIAGE_RETURN_PATH, "description",
                    "pin 0: a text is not valid"},
        CaughtFault{"PropertiesWritingTheHostsFields", KX_BROKEN_CLEARS_PROPERTIES_RECORD_PATH,
                    "description", "module properties: bytes 12 to 19 were written"},
        CaughtFault{"PropertiesWithAControlCharacter",
                    KX_BROKEN_ABOUT_ENDS_IN_A_CARRIAGE_RETURN_PATH, "description",
                    "module properties: a text is not valid"},
        // One call in each of the group's 200 blocks at strictness 1.
        CaughtFault{"AReadLockInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_rwlock_rdlock.so", "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"AWriteLockInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_rwlock_wrlock.so", "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"ASpinLockInProcess", KX_TEST_MODULES_DIR "/broken_blocks_with_spin_lock.so",
                    "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"ASemaphoreWaitInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_sem_wait.so", "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"APlainMutexLockInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_mtx_lock.so", "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"ANanosleepInProcess", KX_TEST_MODULES_DIR "/broken_blocks_with_nanosleep.so",
                    "real-time safety",
                    "during process: 0 allocations, 0 releases, 0 locks, 200 sleeps"},
        CaughtFault{"AClockNanosleepInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_clock_nanosleep.so",
                    "real-time safety",
                    "during process: 0 allocations, 0 releases, 0 locks, 200 sleeps"},
        CaughtFault{"AUsleepInProcess", KX_TEST_MODULES_DIR "/broken_blocks_with_usleep.so",
                    "real-time safety",
                    "during process: 0 allocations, 0 releases, 0 locks, 200 sleeps"},
        CaughtFault{"ASleepInProcess", KX_TEST_MODULES_DIR "/broken_blocks_with_sleep.so",
                    "real-time safety",
                    "during process: 0 allocations, 0 releases, 0 locks, 200 sleeps"},
        CaughtFault{"AYieldInProcess", KX_TEST_MODULES_DIR "/broken_blocks_with_sched_yield.so",
                    "real-time safety",
                    "during process: 0 allocations, 0 releases, 0 locks, 200 sleeps"},
        CaughtFault{"AMallocInProcess", KX_TEST_MODULES_DIR "/broken_blocks_with_malloc.so",
                    "real-time safety",
                    "during process: 200 allocations, 200 releases, 0 locks, 0 sleeps"},
        CaughtFault{"ACallocInProcess", KX_TEST_MODULES_DIR "/broken_blocks_with_calloc.so",
                    "real-time safety",
                    "during process: 200 allocations, 200 releases, 0 locks, 0 sleeps"},
        CaughtFault{"AReallocInProcess", KX_TEST_MODULES_DIR "/broken_blocks_with_realloc.so",
                    "real-time safety",
                    "during process: 400 allocations, "},  // the releases are the allocator's
        CaughtFault{"AAlignedAllocInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_aligned_alloc.so", "real-time safety",
                    "during process: 200 allocations, 200 releases, 0 locks, 0 sleeps"},
        CaughtFault{"APosixMemalignInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_posix_memalign.so", "real-time safety",
                    "during process: 200 allocations, 200 releases, 0 locks, 0 sleeps"},
        CaughtFault{"AMemalignInProcess", KX_TEST_MODULES_DIR "/broken_blocks_with_memalign.so",
                    "real-time safety",
                    "during process: 200 allocations, 200 releases, 0 locks, 0 sleeps"},
        CaughtFault{"AAlignedNewInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_aligned_new.so", "real-time safety",
                    "during process: 200 allocations, 200 releases, 0 locks, 0 sleeps"}),
    [](const testing::TestParamInfo<CaughtFault>& row) { return std::string(row.param.name); });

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

TEST(BrokenModules, ASecondWalkOverThePinsThatDiffersSaysSoWithBothCounts) {
    const ValidationReport report =
        validateAtStrictness1(KX_BROKEN_PINS_CHANGE_ON_SECOND_WALK_PATH);
    EXPECT_THAT(failedGroups(report), testing::ElementsAre("description"));
    EXPECT_EQ(verdictIn(report, "description"),
              "the second walk over the pins differs from the first: the first found 3 pins, "
              "the second 2");
}

// Only the special-value group sends a float input NaN, infinities, subnormals and huge
// values; an output that carries them through fails there alone, naming the pin and value.
TEST(BrokenModules, SpecialFloatsOnAnInputAreJudgedByTheirOwnGroup) {
    const ValidationReport report = validateAtStrictness1(KX_BROKEN_PASSES_SPECIAL_FLOATS_PATH);
    EXPECT_THAT(failedGroups(report), testing::ElementsAre("special float values"));
    EXPECT_THAT(verdictIn(report, "special float values"),
                testing::AllOf(HasSubstr("256 NaN"), HasSubstr("after pin 2 took nan")));
}

// Truth values are 1 or 0, not just any other value for true: each is caught by the group
// that asks for it.
TEST(BrokenModules, ATruthValueOtherThan0Or1IsCaughtWhereItIsAsked) {
    const ValidationReport properties = validateAtStrictness1(KX_BROKEN_PROPERTIES_ANSWER_2_PATH);
    EXPECT_THAT(failedGroups(properties), testing::ElementsAre("description"));
    EXPECT_EQ(verdictIn(properties, "description"),
              "module properties answered 2, where a truth value is 0 or 1");
    const ValidationReport queue =
        validateAtStrictness1(KX_BROKEN_QUEUE_EMPTY_ANSWERS_ALL_BITS_PATH);
    EXPECT_THAT(failedGroups(queue), testing::ElementsAre("dispatcher fuzz"));
    EXPECT_EQ(verdictIn(queue, "dispatcher fuzz"),
              "dispatch(10) answered -1, where a truth value is 0 or 1");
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
                             [](const auto& test) { return startsWith(test.verdict, "not run"); }));
}

// The run's time limit ends it whatever the module does: the test running then is stopped,
// and none after it runs.
TEST(BrokenModules, TheRunStopsAtItsTimeLimit) {
    host::validate::ValidationOptions options;
    options.runTimeLimit = std::chrono::milliseconds{1000};
    const ValidationReport report =
        validateAtStrictness1(KX_BROKEN_HANGS_ON_ONE_SAMPLE_PATH, options);
    const auto stopped =
        std::find_if(report.tests.begin(), report.tests.end(), [](const auto& test) {
            return startsWith(test.verdict, "stopped: the run's time was up") ||
                   startsWith(test.verdict, "not run");
        });
    ASSERT_NE(stopped, report.tests.end());
    EXPECT_FALSE(report.passed());
    EXPECT_TRUE(std::all_of(stopped + 1, report.tests.end(), [](const auto& test) {
        return test.verdict == "not run: the run's time was up";
    }));
    options.runTimeLimit = std::chrono::milliseconds{0};
    for (const auto& test : validateAtStrictness1(KX_UNBROKEN_MODULE_PATH, options).tests) {
        EXPECT_EQ(test.verdict, "not run: the run's time was up") << test.name;
    }
}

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
    const nlohmann::json json = nlohmann::json::parse(host::validate::reportJson(report));
    EXPECT_EQ(json["passed"], false);
    EXPECT_EQ(json["seed"], 7);
    EXPECT_EQ(json["crashes"], report.crashes);
    EXPECT_EQ(json["tests"].size(), report.tests.size());
    const auto crashed = std::find_if(json["tests"].begin(), json["tests"].end(),
                                      [](const nlohmann::json& test) { return !test["passed"]; });
    ASSERT_NE(crashed, json["tests"].end());
    EXPECT_EQ((*crashed)["group"], "dispatcher fuzz");
    EXPECT_THAT((*crashed)["entry"].get<std::string>(), HasSubstr("dispatch"));
    EXPECT_FALSE((*crashed)["calls"].empty());
    const auto& process = json["calls per entry"]["process"];
    EXPECT_EQ(process["tried"], report.entries.at("process").tried);
}

TEST(BrokenModules, AnInstanceThatKeepsMemoryLeaksPerCycle) {
    const ValidationReport report = validateAtStrictness1(KX_BROKEN_LEAKS_PER_INSTANCE_PATH);
    EXPECT_THAT(failedGroups(report), testing::ElementsAre("leaks"));
    EXPECT_GE(report.leakedBytesPerCycle, 256.0);  // the module keeps 256 bytes per instance
}

TEST(BrokenModules, AReadPastTheTimeInformationFaultsAtTheGuardPage) {
    const ValidationReport report = validateAtStrictness1(KX_BROKEN_READS_PAST_TIME_INFO_PATH);
    EXPECT_THAT(verdictIn(report, "guarded records"), HasSubstr("crashed with SIGSEGV in process"));
    // Only the groups that hand the record over at the edge of readable memory see it.
    for (const std::string& group : failedGroups(report)) {
        EXPECT_THAT(group, testing::AnyOf("guarded records", "time information"));
    }
}

TEST(BrokenModules, TheSwitchPassesEveryTest) {
    const ValidationReport report = validateAtStrictness1(KX_PANEL_SWITCH_PATH);
    EXPECT_TRUE(report.passed()) << testing::PrintToString(failedGroups(report));
    EXPECT_GT(report.entries.at("event entry").tried, 100);
}

// The switch invariant is the panel switch's promise: a row of level lights with the same
// layout of pins passes, and the same module under the switch's id is caught by that group
// alone (both its lights on at once is no exclusive switch).
TEST(BrokenModules, OnlyTheSwitchIsHeldToTheSwitchInvariant) {
    const ValidationReport lights = validateAtStrictness1(KX_LEVEL_LIGHTS_MODULE_PATH);
    EXPECT_TRUE(lights.passed()) << testing::PrintToString(failedGroups(lights));
    const ValidationReport named = validateAtStrictness1(KX_LIGHTS_NAMED_AS_THE_SWITCH_PATH);
    EXPECT_EQ(failedGroups(named), std::vector<std::string>{"switch invariant"});
}

// The host's events reach an open split object at the edge of readable memory, as every
// other record does: reading one byte past them is caught there. (Under the sanitizers other
// groups see the read too, past the event's copy in the host's own memory.)
TEST(BrokenModules, ASplitModuleReadingPastAnEventIsCaughtByTheGuardedRecords) {
    const ValidationReport report = validateAtStrictness1(KX_LIGHTS_READING_PAST_EVENTS_PATH);
    EXPECT_THAT(verdictIn(report, "guarded records"), HasSubstr("event entry"));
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

}  // namespace
}  // namespace kx::test
