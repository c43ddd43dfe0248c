#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "host/probe/block_check.h"
#include "host/probe/realtime_watch.h"
#include "host/validate/session.h"

namespace kx::host::validate {

// One test's result.
struct TestResult {
    std::string group;
    std::string name;
    uint64_t seed = 0;
    uint64_t runSeed = 0;  // the seed of the run it was in: the options' seed, + 1 per repeat
    bool passed = false;
    std::string verdict;             // "passed", or what went wrong
    std::string entry;               // the entry being called when the child died
    std::vector<std::string> calls;  // the calls that led to a failure, oldest first
    int64_t callsMade = 0;
};

struct EntryFigures {
    int64_t tried = 0;
    int64_t survived = 0;
};

// A group as it stands for one plug-in: what it checks, what the strictness scales, and its
// tests at the options' strictness with their seeds; none when it does not apply.
struct PlannedTest {
    std::string name;
    uint64_t seed = 0;
};
struct PlannedGroup {
    std::string name;
    std::string checks;
    std::string scales;
    bool applicable = false;
    std::string
        unavailable;  // why it cannot run on this platform, when that is why it does not apply
    std::vector<PlannedTest> tests;
};

// Everything the validator found, over all tests.
struct ValidationReport {
    std::string plugin;
    std::string interfaceName;
    std::string version;
    ValidationOptions options;
    std::vector<PlannedGroup> groups;  // the groups chosen, for the first run's seed
    std::vector<TestResult> tests;
    std::map<std::string, EntryFigures> entries;
    std::map<std::string, int64_t> badInputs;
    int64_t crashes = 0;
    int64_t hangs = 0;
    BlockCheck output;
    realtime::Counts audioPath[realtime::AudioEntryCount];
    double leakedBytesPerCycle = 0.0;
    int64_t mostEdgesPerBlock = 0;

    bool passed() const noexcept;
};

// The names of every group, in the order they run.
std::vector<std::string> groupNames();

// The groups the options choose for the plug-in at `path` and their tests, without running
// any. Throws HostError when it is not a plug-in at all.
std::vector<PlannedGroup> planTests(const std::string& path, const ValidationOptions& options);

// The list of `groups` as one JSON object, in the schema of the tool's other commands.
std::string planJson(const std::vector<PlannedGroup>& groups, const std::string& path,
                     const ValidationOptions& options, int schemaVersion);

// Validates the plug-in at `path`, of either interface. Throws HostError when it is not a
// plug-in at all.
ValidationReport validate(const std::string& path, const ValidationOptions& options);

// How much the text report shows: only the failures and the verdict; every test and the
// figures of the run; those and each passed test's own figures too.
enum class ReportDetail { Quiet, Normal, Verbose };

void printReport(const ValidationReport& report, std::ostream& out,
                 ReportDetail detail = ReportDetail::Normal);
// The report as one JSON object, in the schema of the tool's other commands.
std::string reportJson(const ValidationReport& report, int schemaVersion);

}  // namespace kx::host::validate
