#include "tools/kxhost/command_line.h"

// gcc's null-dereference analysis trips over std::string inside CLI11's Option::results.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

namespace kx::tool {
namespace {

constexpr const char* PositionalName = "words";

// A text read as a double: the number when the whole text is a finite one, and whether it
// is a number beyond a double's range.
struct NumberRead {
    std::optional<double> number;
    bool outOfRange = false;
};

NumberRead readNumber(std::string_view text) {
    double number = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error == std::errc::result_out_of_range && stop == end) {
        return {std::nullopt, true};
    }
    if (text.empty() || error != std::errc{} || stop != end || !std::isfinite(number)) {
        return {};
    }
    return {number};
}

}  // namespace

std::pair<std::vector<std::string>, std::vector<std::string>> splitAtEndOfOptions(
    const std::vector<std::string>& words) {
    const auto end = std::find(words.begin(), words.end(), "--");
    return {{words.begin(), end}, {end == words.end() ? end : std::next(end), words.end()}};
}

std::string parseErrorText(const CLI::ParseError& error) {
    // CLI11 names the option and then says what was wrong in words of its own.
    std::string text = error.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        const std::size_t colon = text.find(": ");
        if (text.ends_with(" missing") && colon != std::string::npos) {
            return text.substr(0, colon) + " needs a value";
        }
        const std::size_t given = text.find(" was given a disallowed flag override");
        if (given != std::string::npos) {
            return "--" + text.substr(0, given) + " takes no value";
        }
    }
    return text;
}

void declareOptions(CLI::App& command, const std::vector<OptionRule>& rules) {
    for (const OptionRule& rule : rules) {
        std::string names = "--" + rule.name;
        if (rule.shortName != '\0') {
            names += std::string(",-") + rule.shortName;
        }
        CLI::Option* option =
            rule.takesValue() ? command.add_option(names) : command.add_flag(names);
        // Repeats are counted here, so that the message can say which option it was.
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        if (!rule.takesValue()) {
            option->disable_flag_override();
        }
    }
    command.add_option(PositionalName)
        ->expected(0, std::numeric_limits<int>::max())
        ->allow_extra_args();
    command.allow_extras();
}

ParsedArguments::ParsedArguments(const std::vector<std::string>& words,
                                 const std::vector<OptionRule>& rules) {
    CLI::App command;
    command.set_help_flag();
    command.allow_windows_style_options(false);  // "/tmp/x.dll" is a path on Windows too
    declareOptions(command, rules);
    const auto [options, rest] = splitAtEndOfOptions(words);
    try {
        command.parse(std::vector<std::string>(options.rbegin(), options.rend()));
    } catch (const CLI::ParseError& error) {
        throw UsageError(parseErrorText(error));
    }
    *this = fromCommand(command, rules, rest);
}

ParsedArguments ParsedArguments::fromCommand(const CLI::App& command,
                                             const std::vector<OptionRule>& rules,
                                             const std::vector<std::string>& afterOptions) {
    ParsedArguments arguments;
    arguments.rules_ = rules;
    for (const std::string& word : command.remaining()) {
        if (word.size() > 1 && word[0] == '-') {
            throw UsageError("unknown option '" + word.substr(0, word.find('=')) + "'");
        }
    }
    for (const OptionRule& rule : rules) {
        const CLI::Option* option = command.get_option("--" + rule.name);
        if (option->count() == 0) {
            continue;
        }
        if (!rule.repeatable && option->count() > 1) {
            throw UsageError("--" + rule.name + " is given more than once");
        }
        arguments.options_[rule.name] =
            rule.takesValue() ? option->results() : std::vector<std::string>(option->count());
        for (const std::string& text : arguments.options_[rule.name]) {
            if (rule.takesValue()) {
                checkValue(rule, text);
            }
        }
    }
    arguments.positional_ = command.get_option(PositionalName)->results();
    arguments.positional_.insert(arguments.positional_.end(), afterOptions.begin(),
                                 afterOptions.end());
    return arguments;
}

bool ParsedArguments::has(std::string_view name) const { return options_.contains(name); }

std::optional<std::string> ParsedArguments::value(std::string_view name) const {
    const auto found = options_.find(name);
    if (found == options_.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second.back();
}

std::vector<std::string> ParsedArguments::values(std::string_view name) const {
    const auto found = options_.find(name);
    return found == options_.end() ? std::vector<std::string>{} : found->second;
}

std::string ParsedArguments::text(std::string_view name) const {
    return value(name).value_or(ruleNamed(rules_, name).defaultText);
}

int64_t ParsedArguments::whole(std::string_view name) const {
    const OptionRule& rule = ruleNamed(rules_, name);
    return parseWhole(name, text(name), rule.min, rule.max);
}

double ParsedArguments::number(std::string_view name) const {
    return parseNumber(name, text(name));
}

std::string OptionRule::rangeText() const {
    switch (check) {
    case ValueCheck::Whole:
    case ValueCheck::WholeOrRange:
    case ValueCheck::SampleRate:
        return std::to_string(min) + " to " + std::to_string(max);
    default:
        return "";
    }
}

const OptionRule& ruleNamed(const std::vector<OptionRule>& rules, std::string_view name) {
    const auto found = std::find_if(rules.begin(), rules.end(),
                                    [name](const OptionRule& rule) { return rule.name == name; });
    if (found == rules.end()) {
        throw std::logic_error("no option --" + std::string(name) + " in the command's table");
    }
    return *found;
}

void checkValue(const OptionRule& rule, std::string_view text) {
    if (text.empty() && rule.takesValue()) {
        throw UsageError("--" + rule.name + " needs a value, not an empty one");
    }
    switch (rule.check) {
    case ValueCheck::None:
    case ValueCheck::Text:
        return;
    case ValueCheck::Number:
        static_cast<void>(parseNumber(rule.name, text));
        return;
    case ValueCheck::Positive:
        static_cast<void>(parsePositive(rule.name, text));
        return;
    case ValueCheck::Whole:
        static_cast<void>(parseWhole(rule.name, text, rule.min, rule.max));
        return;
    case ValueCheck::WholeOrRange:
        static_cast<void>(parseWholeOrRange(rule.name, text, rule.min, rule.max));
        return;
    case ValueCheck::SampleRate:
        static_cast<void>(parseSampleRate(rule.name, text, rule.min, rule.max));
        return;
    case ValueCheck::Choice:
        if (text.find('|') != std::string_view::npos ||
            ("|" + rule.valueName + "|").find("|" + std::string(text) + "|") == std::string::npos) {
            throw UsageError(quoted(rule.name, text) + " is not one of " + rule.valueName);
        }
        return;
    }
}

std::string quoted(std::string_view option, std::string_view text) {
    return "--" + std::string(option) + ": '" + std::string(text) + "'";
}

std::optional<double> finiteNumber(std::string_view text) { return readNumber(text).number; }

double parseNumber(std::string_view option, std::string_view text) {
    const NumberRead read = readNumber(text);
    if (read.outOfRange) {
        throw UsageError(quoted(option, text) + " is out of range");
    }
    if (!read.number) {
        throw UsageError(quoted(option, text) + " is not a number");
    }
    return *read.number;
}

double parsePositive(std::string_view option, std::string_view text) {
    const double number = parseNumber(option, text);
    if (!(number > 0.0)) {
        throw UsageError(quoted(option, text) + " must be above 0");
    }
    return number;
}

double parseTime(std::string_view option, std::string_view text) {
    const double seconds = parseNumber(option, text);
    if (seconds < 0.0) {
        throw UsageError(quoted(option, text) + " is before the start (seconds count from 0)");
    }
    return seconds;
}

int64_t parseWhole(std::string_view option, std::string_view text, int64_t min, int64_t max) {
    int64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error == std::errc::result_out_of_range && stop == end) {
        throw UsageError(quoted(option, text) + " is out of range");
    }
    if (text.empty() || error != std::errc{} || stop != end) {
        throw UsageError(quoted(option, text) + " is not a whole number");
    }
    if (number < min || number > max) {
        throw UsageError(quoted(option, text) + " must be from " + std::to_string(min) + " to " +
                         std::to_string(max));
    }
    return number;
}

std::pair<int64_t, int64_t> parseWholeOrRange(std::string_view option, std::string_view text,
                                              int64_t min, int64_t max) {
    if (text.find(':') == std::string_view::npos) {
        const int64_t number = parseWhole(option, text, min, max);
        return {number, number};
    }
    const auto [low, high] = splitPair(option, text, "N or MIN:MAX");
    const std::pair<int64_t, int64_t> range{parseWhole(option, low, min, max),
                                            parseWhole(option, high, min, max)};
    if (range.second < range.first) {
        throw UsageError(quoted(option, text) + " has its largest size first");
    }
    return range;
}

int64_t parseSampleRate(std::string_view option, std::string_view text, int64_t min, int64_t max) {
    const bool kilo = !text.empty() && (text.back() == 'k' || text.back() == 'K');
    const double number = parseNumber(option, kilo ? text.substr(0, text.size() - 1) : text);
    const double rate = kilo ? number * 1000.0 : number;
    if (rate != std::floor(rate)) {
        throw UsageError(quoted(option, text) + " is not a whole number of samples per second");
    }
    if (rate < static_cast<double>(min) || rate > static_cast<double>(max)) {
        throw UsageError(quoted(option, text) + " must be from " + std::to_string(min) + " to " +
                         std::to_string(max));
    }
    return static_cast<int64_t>(rate);
}

std::pair<std::string, std::string> splitPair(std::string_view option, std::string_view text,
                                              std::string_view shape) {
    // The time before the value may be a clock time with colons of its own; the value has none.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) {
        throw UsageError(quoted(option, text) + " is not " + std::string(shape));
    }
    return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

std::pair<std::string, std::string> splitRange(std::string_view option, std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma != std::string_view::npos) {
        if (comma == 0 || comma + 1 == text.size()) {
            throw UsageError(quoted(option, text) + " is not FROM,TO");
        }
        return {std::string(text.substr(0, comma)), std::string(text.substr(comma + 1))};
    }
    if (std::count(text.begin(), text.end(), ':') > 1) {
        throw UsageError(quoted(option, text) + " is not FROM:TO (write FROM,TO for clock times)");
    }
    return splitPair(option, text, "FROM:TO");
}

}  // namespace kx::tool
