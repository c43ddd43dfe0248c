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

// What an option's value must be. The values given are checked against it as the command
// line is read, before anything is loaded; Text is read and checked by the command itself.
enum class ValueCheck {
    None,          // a flag: it takes no value
    Text,          // any text
    Number,        // a finite number
    Positive,      // a finite number above 0
    Whole,         // a whole number from `min` to `max`
    WholeOrRange,  // N or MIN:MAX, each a whole number from `min` to `max`, MIN not above MAX
    SampleRate,    // samples per second from `min` to `max`, "48k" too
    Choice,        // one of the words of `valueName` between bars: "float|s16"
};

// One row of a command's option table: everything kxhost knows of an option. The command's
// help, its usage line, the manual page's option list and the checks are all made from it,
// so that adding an option is adding a row.
struct OptionRule {
    std::string name;         // without the dashes
    char shortName = '\0';    // `-s` beside `--name`; none when '\0'
    std::string valueName{};  // the value as the help shows it ("HZ", "T:BPM"); none for a flag
    ValueCheck check = ValueCheck::None;
    std::string defaultText{};  // the value in force when the option is not given; none if empty
    int64_t min = 0;            // the range of Whole, WholeOrRange and SampleRate
    int64_t max = 0;
    bool repeatable = false;
    std::string help{};  // what it does, as a phrase; the default and the range are added to it

    bool takesValue() const noexcept { return check != ValueCheck::None; }
    // "1 to 65536" for a checked range, or empty.
    std::string rangeText() const;
};

// The row of `name` in `rules`; throws std::logic_error for an option the table lacks.
const OptionRule& ruleNamed(const std::vector<OptionRule>& rules, std::string_view name);

// Checks a value given for `rule`; throws UsageError naming the option and quoting the text.
void checkValue(const OptionRule& rule, std::string_view text);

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

    // Whether the option was given.
    bool has(std::string_view name) const;
    // The value given last, if any.
    std::optional<std::string> value(std::string_view name) const;
    std::vector<std::string> values(std::string_view name) const;
    // The value given, or the table's default.
    std::string text(std::string_view name) const;
    // The value given or the default as a whole number (Whole) or a number (Number,
    // Positive); both are checked already.
    int64_t whole(std::string_view name) const;
    double number(std::string_view name) const;
    const std::vector<std::string>& positional() const noexcept { return positional_; }

private:
    ParsedArguments() = default;

    std::vector<OptionRule> rules_;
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
// "N" or "MIN:MAX", each a whole number from `min` to `max`, MIN not above MAX.
std::pair<int64_t, int64_t> parseWholeOrRange(std::string_view option, std::string_view text,
                                              int64_t min, int64_t max);
// Samples per second from `min` to `max`: "44100", "48k", "44.1k".
int64_t parseSampleRate(std::string_view option, std::string_view text, int64_t min, int64_t max);
// "A:B" into its two halves, both non-empty; `shape` names them for the message ("T:BEAT").
std::pair<std::string, std::string> splitPair(std::string_view option, std::string_view text,
                                              std::string_view shape);
// "FROM:TO", or "FROM,TO" when the times are clock times with colons of their own.
std::pair<std::string, std::string> splitRange(std::string_view option, std::string_view text);

}  // namespace kx::tool
