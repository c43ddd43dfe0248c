#include "tools/kxhost/command_help.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kx::tool {
namespace {

constexpr std::size_t LineWidth = 90;
// Option names up to this wide share their line with the help; longer ones stand alone.
constexpr std::size_t MostNamesWidth = 24;
constexpr std::size_t SummaryColumn = 19;

std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream stream{std::string(text)};
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// Words filled into lines of `width`: the first starts after `first` columns already taken,
// the others with `indent`. A word longer than a line has a line of its own.
std::string filled(const std::vector<std::string>& words, std::size_t first,
                   const std::string& indent) {
    std::string text;
    std::size_t column = first;
    bool lineStart = true;
    for (const std::string& word : words) {
        if (!lineStart && column + 1 + word.size() > LineWidth) {
            text += "\n" + indent;
            column = indent.size();
            lineStart = true;
        }
        if (!lineStart) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
        lineStart = false;
    }
    return text;
}

// What the help and the manual add to an option's own phrase: "(default 64; 1 to 65536)".
std::string helpText(const OptionRule& rule) {
    std::vector<std::string> notes;
    if (!rule.defaultText.empty()) {
        notes.push_back("default " + rule.defaultText);
    }
    if (!rule.rangeText().empty()) {
        notes.push_back(rule.rangeText());
    }
    if (rule.repeatable) {
        notes.emplace_back("repeatable");
    }
    std::string text = rule.help;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        text += (i == 0 ? " (" : "; ") + notes[i];
    }
    return notes.empty() ? text : text + ")";
}

// "-r, --sample-rate HZ" or "--seconds T".
std::string namesText(const OptionRule& rule) {
    std::string names = rule.shortName != '\0' ? std::string("-") + rule.shortName + ", " : "";
    names += "--" + rule.name;
    return rule.takesValue() ? names + " " + rule.valueName : names;
}

// "[-r|--sample-rate HZ]", "[--input NAME=SOURCE ...]".
std::string usageWord(const OptionRule& rule) {
    std::string word = "[";
    if (rule.shortName != '\0') {
        word += std::string("-") + rule.shortName + "|";
    }
    word += "--" + rule.name;
    if (rule.takesValue()) {
        word += " " + rule.valueName;
    }
    return word + (rule.repeatable ? " ...]" : "]");
}

// Words of a usage line that stay together: an option with its value is one.
std::vector<std::string> usageWords(const Command& command) {
    std::vector<std::string> words = wordsOf(command.operands);
    for (const OptionRule& rule : command.options()) {
        words.push_back(usageWord(rule));
    }
    for (const std::string& word : wordsOf(command.moreOperands)) {
        words.push_back(word);
    }
    return words;
}

// The manual's roman text: a minus as a minus, a backslash as itself, no line that troff
// would take for a request.
std::string troff(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '\\') {
            escaped += "\\e";
        } else if (c == '-') {
            escaped += "\\-";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string troffLine(std::string_view text) {
    const std::string line = troff(text);
    return !line.empty() && (line[0] == '.' || line[0] == '\'') ? "\\&" + line : line;
}

std::string bold(std::string_view text) { return "\\fB" + troff(text) + "\\fR"; }
std::string italic(std::string_view text) { return "\\fI" + troff(text) + "\\fR"; }

// A usage word in the manual's fonts: names bold, values and operands italic.
std::string manualWord(std::string_view word) {
    std::string text;
    std::string_view rest = word;
    const bool bracketed = rest.starts_with('[');
    if (bracketed) {
        rest.remove_prefix(1);
    }
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of(" |]");
        const std::string_view part = rest.substr(0, end);
        text += part.starts_with('-') ? bold(part) : part == "..." ? part : italic(part);
        if (end == std::string_view::npos) {
            break;
        }
        // An option and its value stay on one line of the synopsis.
        text += rest[end] == ' ' ? std::string("\\ ") : troff(rest.substr(end, 1));
        rest.remove_prefix(end + 1);
    }
    return bracketed ? "[" + text : text;
}

std::string manualSynopsis() {
    std::string text;
    for (const Command& command : commands()) {
        text.append(".HP\n").append(bold("kxhost " + std::string(command.name)));
        for (const std::string& word : usageWords(command)) {
            text.append(" ").append(manualWord(word));
        }
        text += "\n";
    }
    return text + ".HP\n" + bold("kxhost help") + " " + italic("COMMAND") + "\n.HP\n" +
           bold("kxhost --version") + "\n";
}

std::string manualOptions(const Command& command) {
    std::string text;
    for (const OptionRule& rule : command.options()) {
        text += ".TP\n";
        if (rule.shortName != '\0') {
            text += bold(std::string("-") + rule.shortName) + ", ";
        }
        text += bold("--" + rule.name);
        if (rule.takesValue()) {
            text.append(" ").append(italic(rule.valueName));
        }
        text.append("\n").append(troffLine(helpText(rule))).append("\n");
    }
    return text;
}

const Command& commandNamed(std::string_view name) {
    for (const Command& command : commands()) {
        if (command.name == name) {
            return command;
        }
    }
    throw std::logic_error("the manual names no command '" + std::string(name) + "'");
}

}  // namespace

std::string usageLine(const Command& command) {
    const std::string head = "kxhost " + std::string(command.name) + " ";
    const std::string indent(std::string("usage: ").size() + head.size(), ' ');
    return head + filled(usageWords(command), indent.size(), indent);
}

std::string commandHelp(const Command& command) {
    std::string text =
        "usage: " + usageLine(command) + "\n\n" + command.description + "\noptions:\n";
    std::vector<std::pair<std::string, std::string>> rows;
    for (const OptionRule& rule : command.options()) {
        rows.emplace_back(namesText(rule), helpText(rule));
    }
    rows.emplace_back("-h, --help", "show this text");
    std::size_t width = 0;
    for (const auto& [names, help] : rows) {
        if (names.size() <= MostNamesWidth) {
            width = std::max(width, names.size());
        }
    }
    const std::string indent(2 + width + 2, ' ');
    for (const auto& [names, help] : rows) {
        text += "  " + names;
        if (names.size() > width) {
            text += "\n" + indent;
        } else {
            text += std::string(width - names.size() + 2, ' ');
        }
        text += filled(wordsOf(help), indent.size(), indent) + "\n";
    }
    return text;
}

std::string toolUsage() {
    std::string usage = R"(usage: kxhost COMMAND [OPTIONS] PLUGIN ...
       kxhost list [--json] [DIR ...]
       kxhost help COMMAND
       kxhost --version

The reference host of Karvex modules on the command line: it loads plug-ins through the
system's loader and drives them as the host does.

commands:
)";
    const std::string indent(SummaryColumn, ' ');
    for (const Command& command : commands()) {
        const std::string_view operands =
            *command.operands != '\0' ? command.operands : command.moreOperands;
        std::string head = "  " + std::string(command.name) + " " + std::string(operands);
        head.append(head.size() < SummaryColumn ? SummaryColumn - head.size() : 1, ' ');
        usage += head + filled(wordsOf(command.summary), head.size(), indent) + "\n";
    }
    return usage + R"(
Run 'kxhost help COMMAND' (or 'kxhost COMMAND --help', or -h) for a command's options, and
'man kxhost' for all of them. '--' ends the options: every word after it is a plug-in or a
press, even one starting with '-'.
)";
}

std::string manualPage(std::string_view source) {
    std::string page;
    std::istringstream lines{std::string(source)};
    for (std::string line; std::getline(lines, line);) {
        if (line == "@SYNOPSIS@") {
            page += manualSynopsis();
        } else if (line.starts_with("@OPTIONS ") && line.ends_with('@')) {
            page += manualOptions(commandNamed(line.substr(9, line.size() - 10)));
        } else {
            page += line + "\n";
        }
    }
    return page;
}

}  // namespace kx::tool
