#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace kx::tool {

// A command line the tool cannot use; the message says which word and why.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// An option a command knows: `--name VALUE` (or `--name=VALUE`) when it takes a value, a bare
// `--name` otherwise; `-s` too when it has a short name.
struct OptionRule {
    std::string name;  // without the dashes
    bool takesValue = true;
    bool repeatable = false;
    char shortName = '\0';
};

// Declares the rules as options of a command, and the command's other (positional) words.
// Words that look like options but are none are left for ParsedArguments to refuse.
void declareOptions(CLI::App& command, const std::vector<OptionRule>& rules);

// The words before the first `--` and those after it: CLI11 is handed only the first.
std::pair<std::vector<std::string>, std::vector<std::string>> splitAtEndOfOptions(
    const std::vector<std::string>& words);

// What CLI11 found wrong with a command line, as kxhost says it.
std::string parseErrorText(const CLI::ParseError& error);

// A command's words, split into its options and the other (positional) words. Throws
// UsageError for an unknown option, a missing value, or a second use of an option that is
// not repeatable.
class ParsedArguments {
public:
    // The words after a command's name, parsed on their own.
    ParsedArguments(const std::vector<std::string>& words, const std::vector<OptionRule>& rules);
    // What a command, already parsed with the options `declareOptions` gave it, received;
    // `afterOptions` are the words after `--`, positional whatever they look like.
    static ParsedArguments fromCommand(const CLI::App& command,
                                       const std::vector<OptionRule>& rules,
                                       const std::vector<std::string>& afterOptions);

    bool has(std::string_view name) const;
    std::optional<std::string> value(std::string_view name) const;
    std::vector<std::string> values(std::string_view name) const;
    const std::vector<std::string>& positional() const noexcept { return positional_; }

private:
    ParsedArguments() = default;

    std::map<std::string, std::vector<std::string>, std::less<>> options_;
    std::vector<std::string> positional_;
};

// An option's value as a message quotes it: "--seconds: '-3'" for ("seconds", "-3").
std::string quoted(std::string_view option, std::string_view text);

// A whole text as a finite number ("4", "-0.5", "1e3"); none for anything else: an empty
// text, infinity, NaN and a number beyond a double's range included.
std::optional<double> finiteNumber(std::string_view text);

// Value parsers: each throws UsageError naming the option and quoting the text.
double parseNumber(std::string_view option, std::string_view text);    // finite
double parsePositive(std::string_view option, std::string_view text);  // finite, above 0
double parseTime(std::string_view option, std::string_view text);      // seconds, 0 or more
int64_t parseWhole(std::string_view option, std::string_view text, int64_t min, int64_t max);
// "A:B" into its two halves, both non-empty; `shape` names them for the message ("T:BEAT").
std::pair<std::string, std::string> splitPair(std::string_view option, std::string_view text,
                                              std::string_view shape);
// "FROM:TO", or "FROM,TO" when the times are clock times with colons of their own.
std::pair<std::string, std::string> splitRange(std::string_view option, std::string_view text);

}  // namespace kx::tool
