#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kx::tool {

// The tool as both programs run it: the command in a child process, so that a plug-in that
// crashes or ends the process is reported here in one line on standard error instead of
// taking the tool with it; the files of a render that the plug-in or an interrupt took down
// are put in place here, as whole as the child left them, and the line says how much they
// hold. Reads standard input, writes `out` and standard error; returns the exit status.
int runCommandIsolated(const std::vector<std::string>& words, std::ostream& out,
                       bool inputIsTerminal);

}  // namespace kx::tool
