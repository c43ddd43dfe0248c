#pragma once

#include <string>
#include <string_view>

#include "tools/kxhost/commands.h"

namespace kx::tool {

// What a command's option table says, in the forms people read it. Each is made from the
// table alone, so that the help, the usage line and the manual page cannot disagree.

// "kxhost switch PLUGIN [--restore V,V,...] [--echo] [-q|--quiet] [PRESS ...]", wrapped
// under its first word after `kxhost COMMAND` when it grows past a line.
std::string usageLine(const Command& command);

// The whole of `kxhost help COMMAND`: the usage line, the description and every option with
// its default and its range.
std::string commandHelp(const Command& command);

// The tool's own usage: how to call it and one line per command.
std::string toolUsage();

// The manual page from its source text, in which a line "@SYNOPSIS@" becomes every command's
// usage and a line "@OPTIONS COMMAND@" that command's option list. Throws std::logic_error
// for a placeholder naming no command.
std::string manualPage(std::string_view source);

}  // namespace kx::tool
