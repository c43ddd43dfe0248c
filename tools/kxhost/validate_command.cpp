#include <ostream>

#include "host/validate/validator.h"
#include "tools/kxhost/command_line.h"
#include "tools/kxhost/commands.h"

namespace kx::tool {
namespace {

constexpr const char* ValidateUsage =
    R"(usage: kxhost validate PLUGIN [--strictness 1..10] [--seed N] [--repeat N] [--json]

Runs every test of the validator on PLUGIN, a plug-in of either interface, each test in a
child process of its own: loading, description, records at the edge of readable memory,
lifecycle, dispatcher fuzz, processing, events, time information, the switch's invariant,
real-time safety and leaks. A crash or a hang fails its test and names the entry. The exit
status is 0 only when every test passes.

  --strictness N  1 to 10, default 5: how many tests, calls and cases each group makes
  --seed N        the seed every test draws its inputs from, default 1
  --repeat N      run everything N times, with the seed, the seed + 1, ..., default 1
  --json          print the report as one JSON object
  -h, --help      show this text
)";

const std::vector<OptionRule>& validateOptions() {
    static const std::vector<OptionRule> options = {
        {"strictness"}, {"seed"}, {"repeat"}, {"json", false}};
    return options;
}

int runValidate(const ParsedArguments& arguments, const CommandStreams& streams) {
    if (arguments.positional().size() != 1) {
        throw UsageError("validate takes one plug-in (see kxhost validate --help)");
    }
    host::validate::ValidationOptions options;
    if (const auto text = arguments.value("strictness")) {
        options.strictness = static_cast<int>(parseWhole("strictness", *text, 1, 10));
    }
    if (const auto text = arguments.value("seed")) {
        options.seed = static_cast<uint64_t>(parseWhole("seed", *text, 0, INT64_MAX));
    }
    if (const auto text = arguments.value("repeat")) {
        options.repeat = static_cast<int>(parseWhole("repeat", *text, 1, 1000));
    }
    const host::validate::ValidationReport report =
        host::validate::validate(arguments.positional()[0], options);
    if (arguments.has("json")) {
        streams.out << host::validate::reportJson(report) << '\n';
    } else {
        host::validate::printReport(report, streams.out);
    }
    return report.passed() ? 0 : 1;
}

}  // namespace

Command validateCommand() {
    return {"validate", "run every validator test on a plug-in, each in a child process",
            ValidateUsage, &validateOptions, &runValidate};
}

}  // namespace kx::tool
