#include <ostream>

#include "host/describe/plugin_description.h"
#include "tools/kxhost/command_line.h"
#include "tools/kxhost/commands.h"
#include "tools/kxhost/info_report.h"
#include "tools/kxhost/plugin_file.h"
#include "tools/kxhost/stream_checks.h"

namespace kx::tool {
namespace {

constexpr const char* InfoDescription =
    R"(Loads PLUGIN, a plug-in of either interface (told apart by its exports), makes an instance
as the host does, and prints its name, identifier and about text and a table of its pins:
index, name, direction, datatype, default value, choices and flags. For a split plug-in
it also shows which pins the processing side keeps.
)";

const std::vector<OptionRule>& infoOptions() {
    static const std::vector<OptionRule> options = {
        {.name = "json", .help = "print the same as one JSON object"},
    };
    return options;
}

int runInfo(const ParsedArguments& arguments, const CommandStreams& streams) {
    std::ostream& out = streams.out;
    if (arguments.positional().size() != 1) {
        throw UsageError("info takes one plug-in (see kxhost info --help)");
    }
    checkPluginFile(arguments.positional()[0]);
    const host::PluginDescription description = host::describePlugin(arguments.positional()[0]);
    if (arguments.has("json")) {
        writeChecked(out,
                     describeAsJson(description)
                             .dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
                         '\n',
                     "standard output");
    } else {
        out << describeAsText(description);
    }
    return 0;
}

}  // namespace

Command infoCommand() {
    return {"info",
            "PLUGIN",
            "",
            "describe a plug-in of either interface and its pins",
            InfoDescription,
            &infoOptions,
            &runInfo};
}

}  // namespace kx::tool
