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
child process of its own: loading, description, records at the edge of readable memory,
lifecycle, dispatcher fuzz, processing, events, time information, the switch's invariant,
real-time safety and leaks. A crash or a hang fails its test and names the entry. The exit
status is 0 only when every test passes.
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
        {.name = "json", .help = "print the report as one JSON object"},
    };
    return options;
}

int runValidate(const ParsedArguments& arguments, const CommandStreams& streams) {
    if (arguments.positional().size() != 1) {
        throw UsageError("validate takes one plug-in (see kxhost validate --help)");
    }
    checkPluginFile(arguments.positional()[0]);
    host::validate::ValidationOptions options;
    options.strictness = static_cast<int>(arguments.whole("strictness"));
    options.seed = static_cast<uint64_t>(arguments.whole("seed"));
    options.repeat = static_cast<int>(arguments.whole("repeat"));
    const host::validate::ValidationReport report =
        host::validate::validate(arguments.positional()[0], options);
    if (arguments.has("json")) {
        streams.out << host::validate::reportJson(report, JsonSchemaVersion) << '\n';
    } else {
        host::validate::printReport(report, streams.out);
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
