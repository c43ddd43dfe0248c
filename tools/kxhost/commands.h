#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/kxhost/command_line.h"

namespace kx::tool {

// The streams a command reads and writes.
struct CommandStreams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool inputIsTerminal = false;  // someone types what `in` reads
};

// One command of the tool. A command line it cannot use throws UsageError; a plug-in it
// cannot run throws HostError. `run`'s result is the process's exit status.
struct Command {
    const char* name;
    const char* operands;      // the words the usage line shows before the options: "PLUGIN"
    const char* moreOperands;  // and after them: "[PRESS ...]", or ""
    const char* summary;       // one phrase for the tool's usage
    const char* description;   // the help's text between the usage line and the options
    const std::vector<OptionRule>& (*options)();
    int (*run)(const ParsedArguments& arguments, const CommandStreams& streams);
};

Command infoCommand();
Command listCommand();
Command renderCommand();
Command switchCommand();
Command validateCommand();

// Every command the tool knows, in the order its usage lists them.
const std::vector<Command>& commands();

// The whole tool: picks the command, runs it, and turns every failure into one line on
// `err` ("kxhost: ...") and a non-zero status: 2 for a command line it cannot use, 1 for
// everything else. What the command printed is flushed and checked before it counts.
int runKxhost(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
              std::ostream& err, bool inputIsTerminal = false);

}  // namespace kx::tool
