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

// Everything the validator found, over all tests.
struct ValidationReport {
    std::string plugin;
    std::string interfaceName;
    std::string version;
    ValidationOptions options;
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

// Validates the plug-in at `path`, of either interface. Throws HostError when it is not a
// plug-in at all.
ValidationReport validate(const std::string& path, const ValidationOptions& options);

void printReport(const ValidationReport& report, std::ostream& out);
std::string reportJson(const ValidationReport& report);

}  // namespace kx::host::validate
