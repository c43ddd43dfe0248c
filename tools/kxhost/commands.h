#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kx::tool {

// Each command takes the words after its name and writes its report to `out`. A command
// line it cannot use throws UsageError; a plug-in it cannot run throws HostError. The
// result is the process's exit status.
int runInfo(const std::vector<std::string>& words, std::ostream& out);
int runRender(const std::vector<std::string>& words, std::ostream& out);
int runValidate(const std::vector<std::string>& words, std::ostream& out);
// Reads presses from `in` when the command line gives none.
int runSwitch(const std::vector<std::string>& words, std::ostream& out, std::istream& in);

// The whole tool: picks the command, runs it, and turns every failure into one line on
// `err` ("kxhost: ...") and a non-zero status: 2 for a command line it cannot use, 1 for
// everything else.
int runKxhost(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
              std::ostream& err);

}  // namespace kx::tool
