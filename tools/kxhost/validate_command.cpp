#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>

#include "host/validate/validator.h"
#include "tools/kxhost/command_line.h"
#include "tools/kxhost/commands.h"
#include "tools/kxhost/info_report.h"
#include "tools/kxhost/plugin_file.h"

namespace kx::tool {
namespace {

constexpr const char* ValidateDescription =
    R"(Runs every test of the validator on PLUGIN, a plug-in of either interface, each test in a
child process of its own, group by group: loading, description, guarded records, lifecycle,
dispatcher fuzz, processing, events, time information, special float values, the switch
invariant, misaligned stack, real-time safety and leaks. A group that does not apply to the
plug-in (events to a split plug-in, the switch invariant to any module but the switch) says
"not applicable". A crash or a hang fails its test and names the entry; a failed test's
reproduce line runs that test alone with its seed and fails the same way. --list shows the
groups and their tests without running them. The exit status is 0 only when every test
passes.
)";

const std::vector<OptionRule>& validateOptions() {
    static const std::vector<OptionRule> options = {
        {.name = "strictness",
         .valueName = "N",
         .check = ValueCheck::Whole,
         .defaultText = "5",
         .min = 1,
         .max = 10,
         .help = "how many tests, calls and cases each group makes"},
        {.name = "seed",
         .valueName = "N",
         .check = ValueCheck::Whole,
         .defaultText = "1",
         .min = 0,
         .max = INT64_MAX,
         .help = "the seed every test draws its inputs from"},
        {.name = "repeat",
         .valueName = "N",
         .check = ValueCheck::Whole,
         .defaultText = "1",
         .min = 1,
         .max = 1000,
         .help = "run everything N times, with the seed, the seed + 1, ..."},
        {.name = "list",
         .help = "list the groups and their tests for this plug-in at this strictness, with "
                 "what each group checks, and run none"},
        {.name = "only",
         .valueName = "GROUP",
         .check = ValueCheck::Text,
         .repeatable = true,
         .help = "run only this group (again for more groups)"},
        {.name = "skip",
         .valueName = "GROUP",
         .check = ValueCheck::Text,
         .repeatable = true,
         .help = "run every group but this one (again for more groups)"},
        {.name = "test",
         .valueName = "NAME",
         .check = ValueCheck::Text,
         .help = "run only the test of this name in the groups chosen, as a reproduce line does"},
        {.name = "timeout",
         .valueName = "S",
         .check = ValueCheck::Positive,
         .defaultText = "10",
         .help = "a test whose plug-in makes no progress for S seconds hangs; the whole run "
                 "still ends within 60 s"},
        {.name = "quiet", .shortName = 'q', .help = "print only the failures and the verdict line"},
        {.name = "verbose", .shortName = 'v', .help = "print each passed test's figures too"},
        {.name = "in-process",
         .help = "run the tests one after another in kxhost's own process, for a debugger: a "
                 "crash of the plug-in then ends kxhost, and nothing stops a hang"},
        {.name = "json", .help = "print the report (or the list) as one JSON object"},
    };
    return options;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : ", ") + word;
    }
    return text;
}

std::vector<std::string> groupsNamed(const ParsedArguments& arguments, const char* option) {
    const std::vector<std::string> known = host::validate::groupNames();
    std::vector<std::string> named = arguments.values(option);
    for (const std::string& name : named) {
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            throw UsageError(quoted(option, name) + " is no group; the groups are " +
                             joined(known));
        }
    }
    return named;
}

void printList(const std::vector<host::validate::PlannedGroup>& groups, const std::string& plugin,
               const host::validate::ValidationOptions& options, std::ostream& out) {
    out << "kxhost validate --list: " << plugin << ", strictness " << options.strictness
        << ", seed " << options.seed << "\n";
    for (const host::validate::PlannedGroup& group : groups) {
        out << '\n'
            << group.name << ": " << group.checks << "\n  strictness scales: " << group.scales
            << '\n';
        if (!group.applicable) {
            out << "  not applicable\n";
        }
        for (const host::validate::PlannedTest& test : group.tests) {
            out << "  test: " << test.name << " (seed " << test.seed << ")\n";
        }
    }
}

int runValidate(const ParsedArguments& arguments, const CommandStreams& streams) {
    if (arguments.positional().size() != 1) {
        throw UsageError("validate takes one plug-in (see kxhost validate --help)");
    }
    if (arguments.has("quiet") && arguments.has("verbose")) {
        throw UsageError("--quiet and --verbose: give one of them");
    }
    const std::string& plugin = arguments.positional()[0];
    host::validate::ValidationOptions options;
    options.strictness = static_cast<int>(arguments.whole("strictness"));
    options.seed = static_cast<uint64_t>(arguments.whole("seed"));
    options.repeat = static_cast<int>(arguments.whole("repeat"));
    options.onlyGroups = groupsNamed(arguments, "only");
    options.skipGroups = groupsNamed(arguments, "skip");
    options.onlyTest = arguments.text("test");
    const double timeout = arguments.number("timeout");
    options.testTimeLimit = std::chrono::milliseconds{
        static_cast<int64_t>(std::ceil(std::min(timeout, 3600.0) * 1000.0))};
    options.inProcess = arguments.has("in-process");
    checkPluginFile(plugin);
    if (arguments.has("list")) {
        const auto groups = host::validate::planTests(plugin, options);
        if (arguments.has("json")) {
            streams.out << host::validate::planJson(groups, plugin, options, JsonSchemaVersion)
                        << '\n';
        } else {
            printList(groups, plugin, options, streams.out);
        }
        return 0;
    }
    const host::validate::ValidationReport report = host::validate::validate(plugin, options);
    if (report.tests.empty()) {
        throw UsageError("no test of " + plugin + " is chosen by --only, --skip and --test");
    }
    if (arguments.has("json")) {
        streams.out << host::validate::reportJson(report, JsonSchemaVersion) << '\n';
    } else {
        const auto detail = arguments.has("quiet")     ? host::validate::ReportDetail::Quiet
                            : arguments.has("verbose") ? host::validate::ReportDetail::Verbose
                                                       : host::validate::ReportDetail::Normal;
        host::validate::printReport(report, streams.out, detail);
    }
    return report.passed() ? 0 : 1;
}

}  // namespace

Command validateCommand() {
    return {"validate",
            "PLUGIN",
            "",
            "run every validator test on a plug-in, each in a child process",
            ValidateDescription,
            &validateOptions,
            &runValidate};
}

}  // namespace kx::tool
