#include "host/validate/validator.h"

#include <chrono>
#include <cstring>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>

#include "host/describe/plugin_description.h"
#include "host/run/plugin_library.h"
#include "host/validate/child_run.h"
#include "host/validate/test_case.h"

#ifndef KX_VERSION
#define KX_VERSION "unknown"
#endif

namespace kx::host::validate {
namespace {

std::string signalName(int signal) {
    const char* name = sigabbrev_np(signal);
    return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

TestResult judge(const TestCase& test, const ChildOutcome& outcome) {
    TestResult result{test.group, test.name, test.seed, false, "", "", {}, 0};
    const ChildTally& tally = outcome.tally;
    result.callsMade = tally.callsTotal;
    if (tally.currentEntry >= 0) {
        result.entry = tally.entries[tally.currentEntry].name;
    }
    switch (outcome.end) {
    case ChildOutcome::End::Crashed:
        result.verdict = "crashed with " + signalName(outcome.status) +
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

}  // namespace

bool ValidationReport::passed() const noexcept {
    return std::all_of(tests.begin(), tests.end(),
                       [](const TestResult& test) { return test.passed; });
}

ValidationReport validate(const std::string& path, const ValidationOptions& options) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + options.runTimeLimit;
    ValidationReport report;
    report.plugin = path;
    report.version = KX_VERSION;
    report.options = options;
    const PluginInterface kind = pluginInterface(PluginLibrary(path));
    report.interfaceName = interfaceName(kind);
    for (int repeat = 0; repeat < options.repeat; ++repeat) {
        ValidationOptions round = options;
        round.plugin = path;
        round.seed = options.seed + static_cast<uint64_t>(repeat);
        const std::vector<TestCase> tests = kind == PluginInterface::SinglePart
                                                ? singlePartTests(path, round)
                                                : splitTests(path, round);
        for (const TestCase& test : tests) {
            if (Clock::now() >= deadline) {
                report.tests.push_back({test.group,
                                        test.name,
                                        test.seed,
                                        false,
                                        "not run: the run's time was up",
                                        "",
                                        {},
                                        0});
                continue;
            }
            const ChildOutcome outcome = runInChild(
                [&](ChildTally& tally) {
                    Session session(tally, test.seed, round.strictness);
                    test.run(session);
                },
                report.hangs > 0 ? std::min(options.testTimeLimit, options.limitAfterHang)
                                 : options.testTimeLimit,
                deadline);
            report.tests.push_back(judge(test, outcome));
            addFigures(report, outcome);
        }
    }
    return report;
}

void printReport(const ValidationReport& report, std::ostream& out) {
    out << "kxhost validate " << report.version << ": " << report.plugin << " ("
        << report.interfaceName << ")\n"
        << "seed " << report.options.seed << ", strictness " << report.options.strictness
        << ", repeat " << report.options.repeat << "\n\n";
    std::string group;
    int passed = 0;
    for (const TestResult& test : report.tests) {
        if (test.group != group) {
            group = test.group;
            out << group << '\n';
        }
        out << "  " << (test.passed ? "ok    " : "FAIL  ") << test.name;
        if (!test.passed) {
            out << ": " << test.verdict << '\n'
                << "        reproduce: kxhost validate " << report.plugin << " --strictness "
                << report.options.strictness << " --seed " << report.options.seed << " (test seed "
                << test.seed << ", " << test.callsMade << " calls; the last " << test.calls.size()
                << "):";
            for (const std::string& call : test.calls) {
                out << "\n          " << call;
            }
        }
        out << '\n';
        passed += test.passed ? 1 : 0;
    }
    out << "\ncalls per entry (tried / survived)\n";
    for (const auto& [entry, figures] : report.entries) {
        out << "  " << std::left << std::setw(28) << entry << std::right << std::setw(10)
            << figures.tried << " / " << figures.survived << '\n';
    }
    out << "bad inputs tried\n";
    for (const auto& [kind, count] : report.badInputs) {
        out << "  " << std::left << std::setw(28) << kind << std::right << std::setw(10) << count
            << '\n';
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
            << counts.locks << " locks, " << counts.sleeps << " sleeps; " << counts.tries
            << " tries that cannot block (allowed)\n";
    }
    out << "leaked bytes per instance: " << report.leakedBytesPerCycle << "\n"
        << "most edges in one block: " << report.mostEdgesPerBlock << "\n"
        << passed << " of " << report.tests.size() << " tests passed\n";
}

std::string reportJson(const ValidationReport& report) {
    nlohmann::ordered_json json;
    json["plugin"] = report.plugin;
    json["interface"] = report.interfaceName;
    json["version"] = report.version;
    json["seed"] = report.options.seed;
    json["strictness"] = report.options.strictness;
    json["repeat"] = report.options.repeat;
    json["passed"] = report.passed();
    auto& tests = json["tests"] = nlohmann::ordered_json::array();
    for (const TestResult& test : report.tests) {
        nlohmann::ordered_json entry = {{"group", test.group},     {"name", test.name},
                                        {"seed", test.seed},       {"passed", test.passed},
                                        {"verdict", test.verdict}, {"calls made", test.callsMade}};
        if (!test.passed) {
            entry["entry"] = test.entry;
            entry["calls"] = test.calls;
        }
        tests.push_back(entry);
    }
    for (const auto& [entry, figures] : report.entries) {
        json["calls per entry"][entry] = {{"tried", figures.tried}, {"survived", figures.survived}};
    }
    json["bad inputs"] = report.badInputs;
    json["crashes"] = report.crashes;
    json["hangs"] = report.hangs;
    json["outputs"] = {{"nan", report.output.nans},
                       {"infinite", report.output.infinities},
                       {"subnormal", report.output.subnormals},
                       {"written outside the block", report.output.writtenOutside},
                       {"unwritten", report.output.unwritten}};
    for (int entry = 0; entry < realtime::AudioEntryCount; ++entry) {
        const realtime::Counts& counts = report.audioPath[entry];
        json["audio path"][realtime::entryName(static_cast<realtime::AudioEntry>(entry))] = {
            {"allocations", counts.allocations},
            {"releases", counts.releases},
            {"locks", counts.locks},
            {"sleeps", counts.sleeps},
            {"tries", counts.tries}};
    }
    json["leaked bytes per instance"] = report.leakedBytesPerCycle;
    json["most edges in one block"] = report.mostEdgesPerBlock;
    return json.dump(2);
}

}  // namespace kx::host::validate
