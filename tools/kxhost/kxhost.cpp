#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <ostream>
#include <string>
#include <string_view>

#include "host/run/host_error.h"
#include "host/run/plugin_calls.h"
#include "tools/kxhost/command_help.h"
#include "tools/kxhost/command_line.h"
#include "tools/kxhost/commands.h"
#include "tools/kxhost/stream_checks.h"

namespace kx::tool {
namespace {

const Command* findCommand(std::string_view name) {
    const auto found =
        std::find_if(commands().begin(), commands().end(),
                     [name](const Command& command) { return command.name == name; });
    return found == commands().end() ? nullptr : &*found;
}

// Every failure is reported on one line, whatever its message holds.
std::string oneLine(std::string message) {
    std::replace(message.begin(), message.end(), '\n', ' ');
    return message;
}

// The tool's command line: one subcommand per command, each with its own options and help,
// and `help COMMAND`.
class ToolCommandLine {
public:
    ToolCommandLine() {
        app_.set_help_flag("-h,--help");
        app_.set_version_flag("--version", "kxhost " KX_VERSION);
        app_.require_subcommand(0, 1);
        app_.allow_extras();
        // A word that starts with / is a path on every platform, never an option: CLI11
        // would read "/tmp/x.dll" as a Windows-style option on Windows. Subcommands inherit it.
        app_.allow_windows_style_options(false);
        for (const Command& command : commands()) {
            CLI::App* sub = app_.add_subcommand(command.name, command.summary);
            declareOptions(*sub, command.options());
        }
        help_ = app_.add_subcommand("help", "show a command's options");
        help_->add_option("COMMAND", helpTopic_);
    }

    // The status when the words asked for help or the version, after printing it.
    std::optional<int> parse(const std::vector<std::string>& words, std::ostream& out) {
        const auto [options, rest] = splitAtEndOfOptions(words);
        afterOptions_ = rest;
        try {
            app_.parse(std::vector<std::string>(options.rbegin(), options.rend()));
        } catch (const CLI::CallForHelp&) {
            const std::vector<CLI::App*> chosen = app_.get_subcommands();
            out << (chosen.empty() ? toolUsage()
                                   : commandHelp(commandNamed(chosen[0]->get_name())));
            return 0;
        } catch (const CLI::CallForVersion& version) {
            out << version.what() << '\n';
            return 0;
        } catch (const CLI::ParseError& error) {
            throw UsageError(parseErrorText(error));
        }
        return std::nullopt;
    }

    int run(const CommandStreams& streams) {
        const std::vector<CLI::App*> chosen = app_.get_subcommands();
        // Words before the command that CLI11 did not take.
        for (const std::string& word : app_.remaining()) {
            if (word.starts_with("-")) {
                throw UsageError("unknown option '" + word.substr(0, word.find('=')) +
                                 "' (see kxhost --help)");
            }
        }
        if (chosen.empty()) {
            std::vector<std::string> extra = app_.remaining();
            extra.insert(extra.end(), afterOptions_.begin(), afterOptions_.end());
            if (!extra.empty()) {
                throw UsageError("unknown command '" + extra[0] + "' (see kxhost --help)");
            }
            streams.err << toolUsage();
            return 2;
        }
        if (chosen[0] == help_) {
            if (helpTopic_.empty() || helpTopic_ == "help") {
                streams.out << toolUsage();
            } else {
                streams.out << commandHelp(commandNamed(helpTopic_));
            }
            return 0;
        }
        const Command& command = commandNamed(chosen[0]->get_name());
        return command.run(
            ParsedArguments::fromCommand(*chosen[0], command.options(), afterOptions_), streams);
    }

private:
    static const Command& commandNamed(const std::string& name) {
        const Command* command = findCommand(name);
        if (command == nullptr) {
            throw UsageError("unknown command '" + name + "' (see kxhost --help)");
        }
        return *command;
    }

    CLI::App app_{"", "kxhost"};
    CLI::App* help_ = nullptr;
    std::string helpTopic_;
    std::vector<std::string> afterOptions_;
};

}  // namespace

int runKxhost(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
              std::ostream& err, bool inputIsTerminal) {
    try {
        ToolCommandLine commandLine;
        std::optional<int> status = commandLine.parse(words, out);
        if (!status) {
            status = commandLine.run({in, out, err, inputIsTerminal});
        }
        flushChecked(out, "standard output");
        return *status;
    } catch (const UsageError& error) {
        err << "kxhost: " << oneLine(error.what()) << '\n';
        return 2;
    } catch (const host::HostError& error) {
        err << "kxhost: " << oneLine(error.what()) << '\n';
        return 1;
    } catch (const std::exception& error) {
        err << "kxhost: " << oneLine(host::escapedFromPlugin(error.what())) << '\n';
        return 1;
    }
}

}  // namespace kx::tool
