#include <algorithm>
#include <istream>
#include <limits>
#include <ostream>

#include "host/host_error.h"
#include "host/plugin_description.h"
#include "host/split_host.h"
#include "tools/kxhost/command_line.h"
#include "tools/kxhost/commands.h"
#include "tools/kxhost/switch_session.h"

namespace kx::tool {
namespace {

constexpr const char* SwitchUsage =
    R"(usage: kxhost switch PLUGIN [--restore V,V,...] [--echo] [PRESS ...]

Makes both objects of PLUGIN, a split plug-in such as the panel switch, as the host does,
opens them, and presses its switches. After opening and after each press it prints the
pins as the host keeps them: the switch inputs (X for 1.0, . for 0.0), the panel outputs
(X on, . off), and how many writes the module made.

A PRESS is a switch number, 1 for the first switch input: the host turns that input to 1.0
(to 0.0 when it is at 0.5 or more) and tells the module. pin:I names any pin index instead,
one the module does not keep too. Without presses on the command line, they are read from
standard input, one per line; empty lines and lines starting with # are skipped.

  --restore V,V,...  give the switch inputs these values and open restoring from them
                     (without it the editor opens afresh)
  --echo             answer every write of the module with a change notice for that
                     pin, from inside the write, as some hosts do
  -h, --help         show this text
)";

const std::vector<OptionRule>& switchOptions() {
    static const std::vector<OptionRule> options = {{"restore"}, {"echo", false}};
    return options;
}

std::vector<float> parseValues(const std::string& text, int32_t inputCount) {
    std::vector<float> values;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string value = text.substr(start, comma - start);
        values.push_back(value == "nan" ? std::numeric_limits<float>::quiet_NaN()
                                        : static_cast<float>(parseNumber("restore", value)));
        start = comma + 1;
    }
    if (values.size() != static_cast<std::size_t>(inputCount)) {
        throw UsageError("--restore: '" + text + "' gives " + std::to_string(values.size()) +
                         " values for " + std::to_string(inputCount) + " switch inputs");
    }
    return values;
}

int runSwitch(const ParsedArguments& arguments, const CommandStreams& streams) {
    std::ostream& out = streams.out;
    if (arguments.positional().empty()) {
        throw UsageError("switch takes a plug-in (see kxhost switch --help)");
    }
    const std::string& path = arguments.positional()[0];
    if (host::pluginInterface(host::PluginLibrary(path)) != host::PluginInterface::Split) {
        throw host::HostError(path + ": a single-part plug-in; switch drives split plug-ins");
    }
    const host::SplitPlugin plugin(path);
    SwitchSession session(plugin, arguments.has("echo"));

    // Every press is read before the first is made, so that a bad one stops nothing half way.
    std::vector<Press> presses;
    for (std::size_t i = 1; i < arguments.positional().size(); ++i) {
        presses.push_back(parsePress(arguments.positional()[i], session.inputCount()));
    }
    const std::optional<std::string> restore = arguments.value("restore");
    const std::vector<float> values =
        restore ? parseValues(*restore, session.inputCount()) : std::vector<float>{};

    const SwitchRow first = restore ? session.restore(values) : SwitchRow{};
    out << headerLine(static_cast<std::size_t>(session.inputCount()), session.outputCount())
        << '\n';
    if (restore) {
        out << rowLine(first) << '\n';
    }
    out << rowLine(session.open(restore.has_value())) << '\n';

    if (arguments.positional().size() > 1) {
        for (const Press& press : presses) {
            out << rowLine(session.press(press)) << '\n';
        }
        return 0;
    }
    std::string line;
    while (std::getline(streams.in, line)) {
        line.erase(0, line.find_first_not_of(" \t"));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        out << rowLine(session.press(parsePress(line, session.inputCount()))) << '\n' << std::flush;
    }
    return 0;
}

}  // namespace

Command switchCommand() {
    return {"switch", "open a split plug-in's two objects and press its switches", SwitchUsage,
            &switchOptions, &runSwitch};
}

}  // namespace kx::tool
