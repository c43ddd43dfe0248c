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

namespace kx::test {
namespace {

using host::validate::ValidationReport;
using testing::HasSubstr;

// Under the sanitizers a module's read of a record it kept is seen in other groups too, in
// the host's own copy of the record, which is gone once the call returns.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizedBuild = true;
#else
constexpr bool SanitizedBuild = false;
#endif
#else
constexpr bool SanitizedBuild = false;
#endif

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

// What the real-time group says of a module that makes one call of a kind in each of its
// 200 blocks at strictness 1.
constexpr const char* LocksInEveryBlock =
    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps";
constexpr const char* SleepsInEveryBlock =
    "during process: 0 allocations, 0 releases, 0 locks, 200 sleeps";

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
        // A text handed in a service call is judged before the host reads it; elsewhere the
        // host copies all 5000 letters.
        CaughtFault{"AnEditorTextWithoutAnEnd", KX_FOLLOWER_LABELS_WITHOUT_AN_END_PATH,
                    "guarded records",
                    "editor service 6: the text for pin 0 is not ended within 4096 bytes"},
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
                    "during process: 200 allocations, 200 releases, 0 locks, 0 sleeps"},
        // The timed forms, the barrier and the once-only calls wait for another thread; the
        // C11 sleep sleeps.
        CaughtFault{"AMutexTimedLockInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_mutex_timedlock.so",
                    "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"AMutexClockLockInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_mutex_clocklock.so",
                    "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"ARwlockTimedReadLockInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_rwlock_timedrdlock.so",
                    "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"ARwlockTimedWriteLockInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_rwlock_timedwrlock.so",
                    "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"ARwlockClockReadLockInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_rwlock_clockrdlock.so",
                    "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"ARwlockClockWriteLockInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_rwlock_clockwrlock.so",
                    "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"ASemaphoreTimedWaitInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_sem_timedwait.so", "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"ASemaphoreClockWaitInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_sem_clockwait.so", "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"APlainMutexTimedLockInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_mtx_timedlock.so", "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        // The module's own thread wakes the wait soon after it starts.
        CaughtFault{"AConditionWaitInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_cond_wait.so", "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"AConditionTimedWaitInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_cond_timedwait.so", "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"AConditionClockWaitInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_cond_clockwait.so", "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"APlainConditionTimedWaitInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_cnd_timedwait.so", "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"ABarrierWaitInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_barrier_wait.so", "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"APthreadOnceInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_pthread_once.so", "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"ACallOnceInProcess", KX_TEST_MODULES_DIR "/broken_blocks_with_call_once.so",
                    "real-time safety",
                    "during process: 0 allocations, 0 releases, 200 locks, 0 sleeps"},
        CaughtFault{"AThrdSleepInProcess", KX_TEST_MODULES_DIR "/broken_blocks_with_thrd_sleep.so",
                    "real-time safety",
                    "during process: 0 allocations, 0 releases, 0 locks, 200 sleeps"},
        // Each join is of the calling thread, refused at once; the C11 wait is woken by the
        // module's own thread.
        CaughtFault{"APthreadJoinInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_pthread_join.so", "real-time safety",
                    LocksInEveryBlock},
        CaughtFault{"APthreadTimedJoinInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_timedjoin_np.so", "real-time safety",
                    LocksInEveryBlock},
        CaughtFault{"APthreadClockJoinInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_clockjoin_np.so", "real-time safety",
                    LocksInEveryBlock},
        CaughtFault{"AThrdJoinInProcess", KX_TEST_MODULES_DIR "/broken_blocks_with_thrd_join.so",
                    "real-time safety", LocksInEveryBlock},
        CaughtFault{"APlainConditionWaitInProcess",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_cnd_wait.so", "real-time safety",
                    LocksInEveryBlock},
        // The timed calls and sleeps of a module built with 64-bit time, which reach the C
        // library under other names.
        CaughtFault{"AMutexTimedLockWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_mutex_timedlock_time64.so",
                    "real-time safety", LocksInEveryBlock},
        CaughtFault{"AMutexClockLockWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_mutex_clocklock_time64.so",
                    "real-time safety", LocksInEveryBlock},
        CaughtFault{"AConditionTimedWaitWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_cond_timedwait_time64.so",
                    "real-time safety", LocksInEveryBlock},
        CaughtFault{"AConditionClockWaitWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_cond_clockwait_time64.so",
                    "real-time safety", LocksInEveryBlock},
        CaughtFault{"ARwlockTimedReadLockWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_rwlock_timedrdlock_time64.so",
                    "real-time safety", LocksInEveryBlock},
        CaughtFault{"ARwlockTimedWriteLockWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_rwlock_timedwrlock_time64.so",
                    "real-time safety", LocksInEveryBlock},
        CaughtFault{"ARwlockClockReadLockWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_rwlock_clockrdlock_time64.so",
                    "real-time safety", LocksInEveryBlock},
        CaughtFault{"ARwlockClockWriteLockWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_rwlock_clockwrlock_time64.so",
                    "real-time safety", LocksInEveryBlock},
        CaughtFault{"APthreadTimedJoinWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_timedjoin_np_time64.so",
                    "real-time safety", LocksInEveryBlock},
        CaughtFault{"APthreadClockJoinWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_clockjoin_np_time64.so",
                    "real-time safety", LocksInEveryBlock},
        CaughtFault{"ASemaphoreTimedWaitWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_sem_timedwait_time64.so",
                    "real-time safety", LocksInEveryBlock},
        CaughtFault{"ASemaphoreClockWaitWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_sem_clockwait_time64.so",
                    "real-time safety", LocksInEveryBlock},
        CaughtFault{"APlainMutexTimedLockWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_mtx_timedlock_time64.so",
                    "real-time safety", LocksInEveryBlock},
        CaughtFault{"APlainConditionTimedWaitWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_cnd_timedwait_time64.so",
                    "real-time safety", LocksInEveryBlock},
        CaughtFault{"AThrdSleepWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_thrd_sleep_time64.so",
                    "real-time safety", SleepsInEveryBlock},
        CaughtFault{"ANanosleepWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_nanosleep_time64.so",
                    "real-time safety", SleepsInEveryBlock},
        CaughtFault{"AClockNanosleepWith64BitTime",
                    KX_TEST_MODULES_DIR "/broken_blocks_with_clock_nanosleep_time64.so",
                    "real-time safety", SleepsInEveryBlock},
        // A module that ends the whole process where it should answer: the test's child
        // ends with the module's status.
        CaughtFault{"AnExitOnAnUnknownOpcode",
                    KX_TEST_MODULES_DIR "/broken_exits_on_unknown_opcode.so", "dispatcher fuzz",
                    "the child exited with status 3"}),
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

TEST(BrokenModules, AReadPastTheTimeInformationFaultsAtTheGuardPage) {
    const ValidationReport report = validateAtStrictness1(KX_BROKEN_READS_PAST_TIME_INFO_PATH);
    EXPECT_THAT(verdictIn(report, "guarded records"), HasSubstr("crashed with SIGSEGV in process"));
    // Only the groups that hand the record over at the edge of readable memory see it.
    for (const std::string& group : failedGroups(report)) {
        EXPECT_THAT(group, testing::AnyOf("guarded records", "time information"));
    }
}

// The host's records last for the call they are handed in: a module that keeps one and reads
// it later, or writes into one it may only read, faults on the spot, and the crash says so.
// Each is caught by the groups that hand the records over in their own pages alone (the time
// information's group hands its records so too).
TEST(BrokenModules, AHostRecordKeptOrWrittenFaultsInTheGuardedRecords) {
    const struct {
        const char* path;
        const char* verdict;
    } cases[] = {
        {KX_BROKEN_KEEPS_THE_EVENT_RECORD_PATH,
         "crashed with SIGSEGV in process: a host record was read after the call it was handed "
         "for returned"},
        {KX_BROKEN_WRITES_INTO_THE_TIME_INFO_PATH,
         "crashed with SIGSEGV in process: a write into a host record that the module may only "
         "read"},
    };
    for (const auto& row : cases) {
        const ValidationReport report = validateAtStrictness1(row.path);
        EXPECT_EQ(verdictIn(report, "guarded records"), row.verdict) << row.path;
        if (SanitizedBuild) {
            continue;  // the sanitizers see a kept event read in the host's own copy too
        }
        for (const std::string& group : failedGroups(report)) {
            // Outside the guarded pages the kept pointer reads whatever the host put there
            // since, which the other instances change: the shared-state test sees that too.
            EXPECT_THAT(group,
                        testing::AnyOf("guarded records", "time information", "shared state"))
                << row.path;
        }
    }
}

// A host record is the host's again once the call it was handed in returns, whichever entry
// that was: an event kept and read in the next dispatcher call, before any block, and a pin
// descriptor of the host's own walk, or the properties it asked for (on either interface),
// kept and read in a process call, fault there. Elsewhere
// the kept address reads the host's own copy, or what replaced it, and nothing fails; under
// the sanitizers that read of the host's stack is seen in other groups too.
TEST(BrokenModules, AHostRecordKeptForALaterCallFaultsThereInTheGuardedRecordsAlone) {
    const struct {
        const char* path;
        const char* verdict;
    } cases[] = {
        {KX_BROKEN_READS_A_KEPT_EVENT_IN_DISPATCH_PATH,
         "crashed with SIGSEGV in dispatch 10: a host record was read after the call it was "
         "handed for returned"},
        {KX_BROKEN_READS_A_KEPT_DESCRIPTOR_IN_PROCESS_PATH,
         "crashed with SIGSEGV in process: a record the host lent the module to fill was used "
         "after the call that filled it returned"},
        {KX_BROKEN_READS_KEPT_PROPERTIES_IN_PROCESS_PATH,
         "crashed with SIGSEGV in process: a record the host lent the module to fill was used "
         "after the call that filled it returned"},
        // The same on the split side, where the properties come from the library's export.
        {KX_FOLLOWER_READS_A_KEPT_DESCRIPTOR_PATH,
         "crashed with SIGSEGV in process entry: a record the host lent the module to fill was "
         "used after the call that filled it returned"},
        {KX_FOLLOWER_READS_KEPT_PROPERTIES_PATH,
         "crashed with SIGSEGV in process entry: a record the host lent the module to fill was "
         "used after the call that filled it returned"},
    };
    for (const auto& row : cases) {
        const ValidationReport report = validateAtStrictness1(row.path);
        EXPECT_EQ(verdictIn(report, "guarded records"), row.verdict) << row.path;
        if (!SanitizedBuild) {
            EXPECT_EQ(failedGroups(report), std::vector<std::string>{"guarded records"})
                << row.path;
        }
    }
}

// A service call that names a made-up record, or the record of another instance alive beside
// it, is answered 0 by the host and fails the group that drives two instances in turn, on
// either interface.
TEST(BrokenModules, AServiceCallNamingAForeignRecordFailsTheForeignRecords) {
    const struct {
        const char* path;
        const char* verdict;
        std::vector<std::string> groups;
    } cases[] = {
        {KX_BROKEN_ASKS_WITH_A_MADE_UP_RECORD_PATH,
         "service 9 named a record the host never handed out",
         {"foreign records"}},
        // Naming the first instance's record in every instance is state the instances share.
        {KX_BROKEN_ASKS_WITH_ANOTHER_INSTANCES_RECORD_PATH,
         "service 9 named another instance's record while the host called the second instance",
         {"foreign records", "shared state"}},
        // The same on the split side: the second processing object asks for the clock
        // through the first's record.
        {KX_FOLLOWER_ASKS_THROUGH_ANOTHER_INSTANCE_PATH,
         "named another instance's record while the host called the second instance",
         {"foreign records", "shared state"}},
    };
    for (const auto& row : cases) {
        const ValidationReport report = validateAtStrictness1(row.path);
        EXPECT_EQ(failedGroups(report), row.groups) << row.path;
        EXPECT_THAT(verdictIn(report, "foreign records"), HasSubstr(row.verdict)) << row.path;
    }
}

// A text the module hands over lasts for the library's life, ends within its limit and holds
// no other text: one on the stack of the call that made it, one without an end, and one
// running on into the next, fail the description with the pin, the text and why.
TEST(BrokenModules, APinNameThatDoesNotLastOrNeverEndsFailsTheDescription) {
    const struct {
        const char* path;
        const char* verdict;
    } cases[] = {
        {KX_BROKEN_PIN_NAME_ON_THE_STACK_PATH,
         "the name of pin 0 is on the module's stack: changed after the call returned"},
        {KX_BROKEN_UNTERMINATED_PIN_NAME_PATH, "the name of pin 1 is not ended within 4096 bytes"},
        {KX_BROKEN_PIN_NAMES_RUN_ON_PATH,
         "the name of pin 0 runs on into the name of pin 1: no terminator before the other "
         "begins, and not where the linker keeps string constants"},
    };
    for (const auto& row : cases) {
        const ValidationReport report = validateAtStrictness1(row.path);
        EXPECT_THAT(failedGroups(report), testing::ElementsAre("description")) << row.path;
        EXPECT_EQ(verdictIn(report, "description"), row.verdict) << row.path;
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

// The split side's events last for their delivery too: one kept and read in the next process
// call faults there, and the crash says what was read.
TEST(BrokenModules, ASplitModuleKeepingAnEventIsCaughtByTheGuardedRecords) {
    const ValidationReport report = validateAtStrictness1(KX_LIGHTS_KEEPING_AN_EVENT_PATH);
    EXPECT_EQ(verdictIn(report, "guarded records"),
              "crashed with SIGSEGV in process entry: a host record was read after the call it "
              "was handed for returned");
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

// Faults that only several instances at once, every kind of event, or the split objects'
// own rules show: each is caught by exactly the group for it, which says what happened.
struct CaughtBy {
    const char* module;
    const char* path;
    const char* group;
    const char* verdict;
};

class OneGroupCatches : public testing::TestWithParam<CaughtBy> {};

TEST_P(OneGroupCatches, ItsFault) {
    const ValidationReport report = validateAtStrictness1(GetParam().path);
    EXPECT_THAT(failedGroups(report), testing::ElementsAre(GetParam().group));
    EXPECT_THAT(verdictIn(report, GetParam().group), HasSubstr(GetParam().verdict));
}

INSTANTIATE_TEST_SUITE_P(
    BrokenModules, OneGroupCatches,
    testing::Values(
        CaughtBy{"SinglePartLeakOnOneValue", KX_BROKEN_LEAKS_ON_A_LARGE_SCALE_PATH, "leaks",
                 "the heap grew by"},
        CaughtBy{"SplitLeakOnOneValue", KX_FOLLOWER_LEAKS_ON_LARGE_LEVELS_PATH, "leaks",
                 "the heap grew by"},
        CaughtBy{"SinglePartSharedCounter", KX_BROKEN_SHARES_A_COUNTER_PATH, "shared state",
                 "of pin 0 was"},
        CaughtBy{"SplitProcessingSharedCounter", KX_FOLLOWER_SHARES_A_COUNTER_PATH, "shared state",
                 "the instances share state"},
        CaughtBy{"SplitEditorSharedState", KX_FOLLOWER_EDITOR_SHARES_STATE_PATH, "shared state",
                 "the instances share state"},
        CaughtBy{"EditorWritingWhileMade", KX_FOLLOWER_WRITES_BEFORE_OPEN_PATH,
                 "editor while closed", "while makeModule made it"},
        CaughtBy{"EditorWrittenBeforeOpen", KX_FOLLOWER_WRITES_FROM_PROCESSING_PATH,
                 "editor while closed", "wrote pin 1 once before it was opened"},
        CaughtBy{"BindingTwice", KX_FOLLOWER_BINDS_TWICE_PATH, "process binding",
                 "it bound its process function twice"},
        CaughtBy{"EntryChangedUntold", KX_FOLLOWER_CHANGES_ENTRY_UNTOLD_PATH, "process binding",
                 "changed without service 22"},
        CaughtBy{"PostedOutsideThePinTable", KX_FOLLOWER_POSTS_OUTSIDE_PIN_TABLE_PATH,
                 "posted events", "pin update for pin 2, outside its pin table of 2 pins"},
        CaughtBy{"ReselectingOnEveryEcho", KX_FOLLOWER_RESELECTS_ON_EVERY_ECHO_PATH, "editor echo",
                 "wrote again at every echo of its own write"},
        CaughtBy{"EditorWrittenAfterClose", KX_TEST_MODULES_DIR "/follower_writes_after_close.kxm",
                 "editor while closed", "after it was closed, through a record"},
        // Only that group enters makeModule with the stack off its 16 bytes.
        CaughtBy{"MakeModuleNeedingAnAlignedStack",
                 KX_TEST_MODULES_DIR "/follower_needs_an_aligned_stack.kxm", "misaligned stack",
                 "makeModule made no object with the stack "
                 "misaligned by "},
        // The list is judged where the pins are; the other groups use the rest.
        CaughtBy{"ChoicesTheHostCannotRead", KX_TEST_MODULES_DIR "/broken_choices_fail_to_parse.so",
                 "description", "pin 3: choice 'Fast' has no '='"}),
    [](const testing::TestParamInfo<CaughtBy>& row) { return std::string(row.param.module); });

// The same module unbroken: it posts pin updates, binds once, writes only while open and
// keeps its state per instance.
TEST(SoundModules, TheLevelFollowerPassesEveryTest) {
    const ValidationReport report = validateAtStrictness1(KX_LEVEL_FOLLOWER_MODULE_PATH);
    EXPECT_TRUE(report.passed()) << testing::PrintToString(failedGroups(report));
}

}  // namespace
}  // namespace kx::test
