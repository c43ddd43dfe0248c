#include <algorithm>
#include <istream>
#include <memory>
#include <ostream>
#include <utility>

#include "host/describe/plugin_description.h"
#include "host/run/host_error.h"
#include "host/run/split_host.h"
#include "tools/kxhost/command_line.h"
#include "tools/kxhost/commands.h"
#include "tools/kxhost/plugin_file.h"
#include "tools/kxhost/stream_checks.h"
#include "tools/kxhost/switch_session.h"

namespace kx::tool {
namespace {

constexpr const char* SwitchDescription =
    R"(Makes both objects of PLUGIN, a split plug-in such as the panel switch, as the host does,
opens them, and presses its switches. After opening and after each press it prints the
pins as the host keeps them: the switch inputs (X for 1.0, . for 0.0), the panel outputs
(X on, . off), and how many writes the module made.

A PRESS is a switch number, 1 for the first switch input: the host turns that input to 1.0
(to 0.0 when it is at 0.5 or more) and tells the module. pin:I names any pin index instead,
one the module does not keep too. Without presses on the command line, they are read from
standard input, one per line; empty lines and lines starting with # are skipped. Typed at a
terminal, each press gets a prompt, 'help' shows what to type and a typo only a message;
from a pipe or a file, a bad line ends the session naming its line number.
)";

const std::vector<OptionRule>& switchOptions() {
    static const std::vector<OptionRule> options = {
        {.name = "restore",
         .valueName = "V,V,...",
         .check = ValueCheck::Text,
         .help = "give the switch inputs these values, each from 0 to 1, and open restoring "
                 "from them (without it the editor opens afresh)"},
        {.name = "echo",
         .help = "answer every write of the module with a change notice for that pin, from "
                 "inside the write, as some hosts do"},
        {.name = "json", .help = "print each step as one line of JSON instead of a row"},
        {.name = "quiet", .shortName = 'q', .help = "no prompt and no help line at a terminal"},
    };
    return options;
}

// A switch input's value is a number from 0 to 1, checked as every other option's number.
std::vector<float> parseValues(const std::string& text, int32_t inputCount) {
    std::vector<float> values;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string value = text.substr(start, comma - start);
        const double number = parseNumber("restore", value);
        if (number < 0.0 || number > 1.0) {
            throw UsageError(quoted("restore", value) + " must be from 0 to 1");
        }
        values.push_back(static_cast<float>(number));
        start = comma + 1;
    }
    if (values.size() != static_cast<std::size_t>(inputCount)) {
        throw UsageError(quoted("restore", text) + " gives " + std::to_string(values.size()) +
                         " values for " + std::to_string(inputCount) + " switch inputs");
    }
    return values;
}

// A step as a row of the table, or as a line of JSON.
struct StepFormat {
    bool json = false;
    std::size_t cellWidth = 1;
};

std::string stepLine(const SwitchRow& row, StepFormat format) {
    return format.json ? rowJson(row) : rowLine(row, format.cellWidth);
}

// What a terminal shows before the first press and for `help`.
std::string helpLine(int32_t inputCount) {
    return "press a switch (1 to " + std::to_string(inputCount) +
           ") or pin:INDEX and Enter; help shows this; Ctrl-D ends\n";
}

// Presses read one per line. Someone typing at a terminal gets a prompt and a message for a
// typo, and goes on; from a pipe or a file the first bad line ends the session, by number.
void readPresses(SwitchSession& session, const CommandStreams& streams, StepFormat format,
                 bool quiet) {
    const bool typing = streams.inputIsTerminal;
    const bool prompting = typing && !quiet;
    if (prompting) {
        streams.err << helpLine(session.inputCount());
    }
    int lineNumber = 0;
    for (std::string line;;) {
        if (prompting) {
            streams.err << "> " << std::flush;
        }
        if (!std::getline(streams.in, line)) {
            break;
        }
        ++lineNumber;
        line.erase(0, line.find_first_not_of(" \t"));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line == "help") {
            streams.err << helpLine(session.inputCount());
            continue;
        }
        std::optional<Press> press;
        try {
            press = parsePress(line, session.inputCount());
        } catch (const UsageError& error) {
            if (!typing) {
                throw host::HostError("standard input, line " + std::to_string(lineNumber) + ": " +
                                      error.what());
            }
            streams.err << "kxhost: " << error.what() << '\n';
            continue;
        }
        streams.out << stepLine(session.press(*press), format) << '\n';
        flushChecked(streams.out, "standard output");
    }
    checkRead(streams.in, "standard input");
    if (prompting) {
        streams.err << '\n';
    }
}

int runSwitch(const ParsedArguments& arguments, const CommandStreams& streams) {
    std::ostream& out = streams.out;
    if (arguments.positional().empty()) {
        throw UsageError("switch takes a plug-in (see kxhost switch --help)");
    }
    const std::string& path = arguments.positional()[0];
    checkPluginFile(path);
    std::shared_ptr<const host::PluginLibrary> library = host::loadLibrary(path);
    if (host::pluginInterface(*library) != host::PluginInterface::Split) {
        throw host::HostError(path + ": a single-part plug-in; switch drives split plug-ins");
    }
    const host::SplitPlugin plugin(std::move(library));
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
    const StepFormat format{arguments.has("json"), switchCellWidth(values)};
    if (!format.json) {
        out << headerLine(static_cast<std::size_t>(session.inputCount()), session.outputCount(),
                          format.cellWidth)
            << '\n';
    }
    if (restore) {
        out << stepLine(first, format) << '\n';
    }
    out << stepLine(session.open(restore.has_value()), format) << '\n';

    if (arguments.positional().size() > 1) {
        for (const Press& press : presses) {
            out << stepLine(session.press(press), format) << '\n';
        }
        return 0;
    }
    flushChecked(out, "standard output");
    readPresses(session, streams, format, arguments.has("quiet"));
    return 0;
}

}  // namespace

Command switchCommand() {
    return {"switch",          "PLUGIN",
            "[PRESS ...]",     "open a split plug-in's two objects and press its switches",
            SwitchDescription, &switchOptions,
            &runSwitch};
}

}  // namespace kx::tool
