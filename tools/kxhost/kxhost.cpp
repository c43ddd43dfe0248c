#include <algorithm>
#include <exception>
#include <ostream>
#include <string>
#include <string_view>

#include "host/host_error.h"
#include "tools/kxhost/command_line.h"
#include "tools/kxhost/commands.h"

namespace kx::tool {
namespace {

constexpr const char* Usage = R"(usage: kxhost COMMAND [OPTIONS] PLUGIN ...

The reference host of Karvex modules on the command line: it loads plug-ins through the
system's loader and drives them as the host does.

commands:
  info PLUGIN      describe a plug-in of either interface and its pins
  render PLUGIN    run a single-part plug-in with audio outputs for a scripted transport,
                   writing a WAV file, a CSV of its pulse edges and a picture
  switch PLUGIN    open the panel switch's two objects and press its switches
  validate PLUGIN  run every validator test on a plug-in, each in a child process

Run 'kxhost COMMAND --help' for a command's options.
)";

using Command = int (*)(const std::vector<std::string>&, std::ostream&);

// Every failure is reported on one line, whatever its message holds.
std::string oneLine(std::string message) {
    std::replace(message.begin(), message.end(), '\n', ' ');
    return message;
}

Command findCommand(std::string_view name) {
    if (name == "info") {
        return &runInfo;
    }
    if (name == "render") {
        return &runRender;
    }
    if (name == "validate") {
        return &runValidate;
    }
    return nullptr;
}

}  // namespace

int runKxhost(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
              std::ostream& err) {
    try {
        if (words.empty()) {
            err << Usage;
            return 2;
        }
        if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
            out << Usage;
            return 0;
        }
        if (words[0] == "switch") {
            return runSwitch({words.begin() + 1, words.end()}, out, in);
        }
        const Command command = findCommand(words[0]);
        if (command == nullptr) {
            throw UsageError("unknown command '" + words[0] + "' (see kxhost --help)");
        }
        return command({words.begin() + 1, words.end()}, out);
    } catch (const UsageError& error) {
        err << "kxhost: " << oneLine(error.what()) << '\n';
        return 2;
    } catch (const host::HostError& error) {
        err << "kxhost: " << oneLine(error.what()) << '\n';
        return 1;
    } catch (const std::exception& error) {
        err << "kxhost: " << oneLine(error.what()) << '\n';
        return 1;
    }
}

}  // namespace kx::tool
