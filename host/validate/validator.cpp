#include "host/validate/validator.h"

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>

#include "host/describe/plugin_description.h"
#include "host/run/host_error.h"
#include "host/run/plugin_library.h"
#include "host/validate/child_run.h"
#include "host/validate/command_words.h"
#include "host/validate/groups/platform_limits.h"
#include "host/validate/groups/registry.h"
#include "host/validate/module_checks/module_identity.h"
#include "host/validate/test_case.h"

#ifndef KX_VERSION
#define KX_VERSION "unknown"
#endif

namespace kx::host::validate {
namespace {

TestResult judge(const TestCase& test, const ChildOutcome& outcome) {
    TestResult result{test.group, test.name, test.seed, 0, false, "", "", {}, 0};
    const ChildTally& tally = outcome.tally;
    result.callsMade = tally.callsTotal;
    if (tally.currentEntry >= 0) {
        result.entry = tally.entries[tally.currentEntry].name;
    }
    switch (outcome.end) {
    case ChildOutcome::End::Crashed:
        result.verdict = "crashed with " + crashName(outcome.status) +
                         (result.entry.empty() ? "" : " in " + result.entry) +
                         (tally.crashNote[0] == '\0' ? "" : std::string(": ") + tally.crashNote);
        break;
    case ChildOutcome::End::Hung:
        result.verdict = "hung" + (result.entry.empty() ? "" : " in " + result.entry);
        break;
    case ChildOutcome::End::OutOfTime:
        result.verdict = "stopped: the run's time was up" +
                         (result.entry.empty() ? "" : " (in " + result.entry + ")");
        break;
    case ChildOutcome::End::Exited:
        if (outcome.status != 0) {
            result.verdict = "the child exited with status " + std::to_string(outcome.status);
        } else if (tally.failures > 0) {
            result.verdict = tally.failure;
        } else {
            result.passed = true;
            result.verdict = "passed";
        }
        break;
    }
    if (!result.passed) {
        // A failure the child found itself shows the calls up to it; a crash or a hang, the
        // calls up to the one it died in.
        const bool found = outcome.end == ChildOutcome::End::Exited && tally.failures > 0;
        const auto& ring = found ? tally.recentAtFailure : tally.recent;
        const int64_t last = found ? tally.callsAtFailure : tally.callsTotal;
        result.callsMade = last;
        const int64_t first = std::max<int64_t>(0, last - static_cast<int64_t>(RecentCalls));
        for (int64_t call = first; call < last; ++call) {
            result.calls.emplace_back(ring[static_cast<std::size_t>(call) % RecentCalls]);
        }
    }
    return result;
}

void addFigures(ValidationReport& report, const ChildOutcome& outcome) {
    const ChildTally& tally = outcome.tally;
    for (const EntryTally& entry : tally.entries) {
        if (entry.name[0] != '\0') {
            EntryFigures& figures = report.entries[entry.name];
            figures.tried += entry.tried;
            figures.survived += entry.survived;
        }
    }
    for (std::size_t kind = 0; kind < BadInputClasses; ++kind) {
        report.badInputs[badInputName(kind)] += tally.badInputs[kind];
    }
    report.crashes += outcome.end == ChildOutcome::End::Crashed ? 1 : 0;
    report.hangs += outcome.end == ChildOutcome::End::Hung ? 1 : 0;
    report.output += tally.output;
    for (int entry = 0; entry < realtime::AudioEntryCount; ++entry) {
        report.audioPath[entry] += tally.audioPath[entry];
    }
    if (tally.leakCycles > 0) {
        report.leakedBytesPerCycle =
            std::max(report.leakedBytesPerCycle, static_cast<double>(tally.leakedBytes) /
                                                     static_cast<double>(tally.leakCycles));
    }
    report.mostEdgesPerBlock = std::max(report.mostEdgesPerBlock, tally.mostEdgesPerBlock);
}

bool chosen(const std::string& group, const ValidationOptions& options) {
    const auto named = [&](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), group) != names.end();
    };
    return (options.onlyGroups.empty() || named(options.onlyGroups)) && !named(options.skipGroups);
}

// The groups chosen and their tests for one run, whose seed is the options'.
struct RunPlan {
    std::vector<PlannedGroup> groups;
    std::vector<TestCase> tests;
};

RunPlan planRun(const PluginUnderTest& plugin, const ValidationOptions& options) {
    RunPlan plan;
    for (const Group& group : groups()) {
        if (!chosen(group.name, options)) {
            continue;
        }
        PlannedGroup planned{
            group.name, group.checks, group.scales, false, unavailableHere(group.name), {}};
        const std::vector<GroupTest> tests =
            planned.unavailable.empty() ? group.tests(plugin, options) : std::vector<GroupTest>{};
        planned.applicable = !tests.empty();
        for (const GroupTest& test : tests) {
            if (!options.onlyTest.empty() && test.name != options.onlyTest) {
                continue;
            }
            const uint64_t seed = testSeed(options.seed, group.name + test.name, test.index);
            planned.tests.push_back({test.name, seed});
            plan.tests.push_back({group.name, test.name, seed, test.run});
        }
        plan.groups.push_back(std::move(planned));
    }
    return plan;
}

PluginUnderTest pluginUnderTest(const std::string& path, const ValidationOptions& options) {
    PluginUnderTest plugin;
    plugin.path = path;
    plugin.kind = pluginInterface(PluginLibrary(path));
    plugin.identity = findIdentity(path, plugin.kind, options.inProcess,
                                   std::min(options.testTimeLimit, options.runTimeLimit));
    return plugin;
}

}  // namespace

void runChildTask(const ChildTask& task, ChildTally& tally) {
    if (task.work == ChildTask::Work::Identity) {
        askIdentity(tally, task.plugin, task.kind);
        return;
    }
    // The test as the validator planned it: the same plan, narrowed to the one test.
    ValidationOptions options;
    options.plugin = task.plugin;
    options.seed = task.runSeed;
    options.strictness = task.strictness;
    options.onlyGroups = {task.group};
    options.onlyTest = task.test;
    const RunPlan plan = planRun({task.plugin, task.kind, task.identity}, options);
    if (task.work != ChildTask::Work::Test || plan.tests.empty()) {
        throw HostError("the child was given no test it knows: \"" + task.group + "\", \"" +
                        task.test + "\"");
    }
    const TestCase& test = plan.tests.front();
    Session session(tally, test.seed, task.strictness);
    test.run(session);
}

bool ValidationReport::passed() const noexcept {
    return std::all_of(tests.begin(), tests.end(),
                       [](const TestResult& test) { return test.passed; });
}

std::vector<std::string> groupNames() {
    std::vector<std::string> names;
    for (const Group& group : groups()) {
        names.push_back(group.name);
    }
    return names;
}

std::vector<PlannedGroup> planTests(const std::string& path, const ValidationOptions& options) {
    ValidationOptions round = options;
    round.plugin = path;
    return planRun(pluginUnderTest(path, options), round).groups;
}

ValidationReport validate(const std::string& path, const ValidationOptions& options) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + options.runTimeLimit;
    ValidationReport report;
    report.plugin = path;
    report.version = KX_VERSION;
    report.options = options;
    const PluginUnderTest plugin = pluginUnderTest(path, options);
    report.interfaceName = interfaceName(plugin.kind);
    for (int repeat = 0; repeat < options.repeat; ++repeat) {
        ValidationOptions round = options;
        round.plugin = path;
        round.seed = options.seed + static_cast<uint64_t>(repeat);
        RunPlan plan = planRun(plugin, round);
        if (repeat == 0) {
            report.groups = std::move(plan.groups);
        }
        for (const TestCase& test : plan.tests) {
            if (Clock::now() >= deadline) {
                report.tests.push_back({test.group,
                                        test.name,
                                        test.seed,
                                        round.seed,
                                        false,
                                        "not run: the run's time was up",
                                        "",
                                        {},
                                        0});
                continue;
            }
            const auto body = [&](ChildTally& tally) {
                Session session(tally, test.seed, round.strictness, !options.inProcess);
                test.run(session);
            };
            const ChildTask task{ChildTask::Work::Test,
                                 path,
                                 plugin.kind,
                                 plugin.identity,
                                 test.group,
                                 test.name,
                                 round.seed,
                                 round.strictness};
            const ChildOutcome outcome =
                options.inProcess
                    ? runHere(body)
                    : runInChild(body,
                                 report.hangs > 0
                                     ? std::min(options.testTimeLimit, options.limitAfterHang)
                                     : options.testTimeLimit,
                                 deadline, task);
            report.tests.push_back(judge(test, outcome));
            report.tests.back().runSeed = round.seed;
            addFigures(report, outcome);
        }
    }
    return report;
}

namespace {

// The command line that runs `test` alone, with its run's seed: it fails the same way.
std::string reproduceLine(const ValidationReport& report, const TestResult& test) {
    std::string line = std::string(ToolName) + " validate " + commandWord(report.plugin) +
                       " --strictness " + std::to_string(report.options.strictness) + " --seed " +
                       std::to_string(test.runSeed);
    if (report.options.testTimeLimit != ValidationOptions{}.testTimeLimit) {
        line += " --timeout " +
                describeFloat(static_cast<float>(
                    static_cast<double>(report.options.testTimeLimit.count()) / 1000.0));
    }
    return line + " --only " + commandWord(test.group) + " --test " + commandWord(test.name);
}

// Entry names in the order a reader looks for them: "dispatch 2" before "dispatch 10".
std::vector<std::pair<std::string, EntryFigures>> entriesInOrder(const ValidationReport& report) {
    std::vector<std::pair<std::string, EntryFigures>> entries(report.entries.begin(),
                                                              report.entries.end());
    const auto split = [](const std::string& name) {
        std::size_t digits = name.find_last_not_of("0123456789") + 1;
        if (digits >= 2 && name[digits - 1] == '-' && name[digits - 2] == ' ') {
            --digits;  // a negative opcode
        }
        const bool numbered = digits < name.size() && name.size() - digits < 19;
        return std::pair<std::string, long long>(name.substr(0, numbered ? digits : name.size()),
                                                 numbered ? std::stoll(name.substr(digits)) : -1);
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const auto& left, const auto& right) {
        return split(left.first) < split(right.first);
    });
    return entries;
}

void printFailure(const ValidationReport& report, const TestResult& test, std::ostream& out) {
    out << "  FAIL  " << test.name << ": " << test.verdict << '\n'
        << "        reproduce: " << reproduceLine(report, test) << '\n'
        << "        test seed " << test.seed << ", " << test.callsMade << " calls; the last "
        << test.calls.size() << ":";
    for (const std::string& call : test.calls) {
        out << "\n          " << call;
    }
    out << '\n';
}

void printFigures(const ValidationReport& report, std::ostream& out) {
    out << "\ncalls per entry (tried / survived)\n";
    for (const auto& [entry, figures] : entriesInOrder(report)) {
        out << "  " << std::left << std::setw(32) << entry << std::right << std::setw(10)
            << figures.tried << " / " << figures.survived << '\n';
    }
    out << "bad inputs tried\n";
    for (std::size_t kind = 0; kind < BadInputClasses; ++kind) {
        const auto count = report.badInputs.find(badInputName(kind));
        out << "  " << std::left << std::setw(32) << badInputName(kind) << std::right
            << std::setw(10) << (count == report.badInputs.end() ? 0 : count->second) << '\n';
    }
    out << "crashes " << report.crashes << ", hangs " << report.hangs << "\n"
        << "outputs: " << report.output.nans << " NaN, " << report.output.infinities
        << " infinite, " << report.output.subnormals << " subnormal, "
        << report.output.writtenOutside << " written outside the block, " << report.output.unwritten
        << " unwritten\n";
    for (int entry = 0; entry < realtime::AudioEntryCount; ++entry) {
        const realtime::Counts& counts = report.audioPath[entry];
        out << "audio path, " << realtime::entryName(static_cast<realtime::AudioEntry>(entry))
            << ": " << counts.allocations << " allocations, " << counts.releases << " releases, "
            << counts.locks << " locks, " << counts.sleeps << " sleeps, " << counts.waits
            << " waiting system calls, " << counts.inputOutput << " file or socket I/O calls, "
            << counts.mappings << " memory map changes; " << counts.tries
            << " tries that cannot block (allowed)\n";
    }
    out << "leaked bytes per instance: " << report.leakedBytesPerCycle << "\n"
        << "most edges in one block: " << report.mostEdgesPerBlock << "\n";
}

}  // namespace

void printReport(const ValidationReport& report, std::ostream& out, ReportDetail detail) {
    const bool quiet = detail == ReportDetail::Quiet;
    if (!quiet) {
        out << "kxhost validate " << report.version << ": " << report.plugin << " ("
            << report.interfaceName << ")\n"
            << "seed " << report.options.seed << ", strictness " << report.options.strictness
            << ", repeat " << report.options.repeat << "\n\n";
    }
    int passed = 0;
    for (const PlannedGroup& group : report.groups) {
        bool named = false;
        const auto name = [&] {
            if (!named) {
                out << group.name << '\n';
                named = true;
            }
        };
        if (!group.applicable && !quiet) {
            name();
            out << "  " << (group.unavailable.empty() ? "not applicable" : group.unavailable)
                << '\n';
        }
        for (const TestResult& test : report.tests) {
            if (test.group != group.name) {
                continue;
            }
            passed += test.passed ? 1 : 0;
            if (!test.passed) {
                name();
                printFailure(report, test, out);
            } else if (!quiet) {
                name();
                out << "  ok    " << test.name;
                if (detail == ReportDetail::Verbose) {
                    out << " (test seed " << test.seed << ", " << test.callsMade << " calls)";
                }
                out << '\n';
            }
        }
    }
    if (!quiet) {
        printFigures(report, out);
    }
    out << passed << " of " << report.tests.size() << " tests passed\n";
}

namespace {

nlohmann::ordered_json groupJson(const PlannedGroup& group) {
    nlohmann::ordered_json json = {{"name", group.name},
                                   {"checks", group.checks},
                                   {"strictnessScales", group.scales},
                                   {"applicable", group.applicable},
                                   {"unavailable", group.unavailable},
                                   {"tests", nlohmann::ordered_json::array()}};
    for (const PlannedTest& test : group.tests) {
        json["tests"].push_back({{"name", test.name}, {"seed", std::to_string(test.seed)}});
    }
    return json;
}

}  // namespace

std::string planJson(const std::vector<PlannedGroup>& groups, const std::string& path,
                     const ValidationOptions& options, int schemaVersion) {
    nlohmann::ordered_json json;
    json["schemaVersion"] = schemaVersion;
    json["command"] = "validate";
    json["plugin"] = path;
    json["seed"] = std::to_string(options.seed);
    json["strictness"] = options.strictness;
    json["groups"] = nlohmann::ordered_json::array();
    for (const PlannedGroup& group : groups) {
        json["groups"].push_back(groupJson(group));
    }
    return json.dump(2);
}

std::string reportJson(const ValidationReport& report, int schemaVersion) {
    using nlohmann::ordered_json;
    ordered_json json;
    json["schemaVersion"] = schemaVersion;
    json["command"] = "validate";
    json["plugin"] = report.plugin;
    json["interface"] = report.interfaceName;
    json["version"] = report.version;
    json["seed"] = std::to_string(report.options.seed);
    json["strictness"] = report.options.strictness;
    json["repeat"] = report.options.repeat;
    json["timeout"] = static_cast<double>(report.options.testTimeLimit.count()) / 1000.0;
    json["inProcess"] = report.options.inProcess;
    json["passed"] = report.passed();
    auto& groups = json["groups"] = ordered_json::array();
    for (const PlannedGroup& group : report.groups) {
        groups.push_back(groupJson(group));
    }
    auto& tests = json["tests"] = ordered_json::array();
    for (const TestResult& test : report.tests) {
        tests.push_back({{"group", test.group},
                         {"name", test.name},
                         {"seed", std::to_string(test.seed)},
                         {"runSeed", std::to_string(test.runSeed)},
                         {"passed", test.passed},
                         {"verdict", test.verdict},
                         {"entry", test.entry},
                         {"callsMade", test.callsMade},
                         {"calls", test.calls},
                         {"reproduce", test.passed ? "" : reproduceLine(report, test)}});
    }
    auto& entries = json["callsPerEntry"] = ordered_json::array();
    for (const auto& [entry, figures] : entriesInOrder(report)) {
        entries.push_back(
            {{"entry", entry}, {"tried", figures.tried}, {"survived", figures.survived}});
    }
    auto& badInputs = json["badInputs"] = ordered_json::array();
    for (std::size_t kind = 0; kind < BadInputClasses; ++kind) {
        const auto count = report.badInputs.find(badInputName(kind));
        badInputs.push_back({{"kind", badInputName(kind)},
                             {"tried", count == report.badInputs.end() ? 0 : count->second}});
    }
    json["crashes"] = report.crashes;
    json["hangs"] = report.hangs;
    json["outputs"] = {{"nan", report.output.nans},
                       {"infinite", report.output.infinities},
                       {"subnormal", report.output.subnormals},
                       {"writtenOutside", report.output.writtenOutside},
                       {"unwritten", report.output.unwritten}};
    auto& audioPath = json["audioPath"] = ordered_json::array();
    for (int entry = 0; entry < realtime::AudioEntryCount; ++entry) {
        const realtime::Counts& counts = report.audioPath[entry];
        audioPath.push_back(
            {{"entry", realtime::entryName(static_cast<realtime::AudioEntry>(entry))},
             {"allocations", counts.allocations},
             {"releases", counts.releases},
             {"locks", counts.locks},
             {"sleeps", counts.sleeps},
             {"waits", counts.waits},
             {"inputOutput", counts.inputOutput},
             {"mappings", counts.mappings},
             {"tries", counts.tries}});
    }
    json["leakedBytesPerInstance"] = report.leakedBytesPerCycle;
    json["mostEdgesPerBlock"] = report.mostEdgesPerBlock;
    return json.dump(2);
}

}  // namespace kx::host::validate
