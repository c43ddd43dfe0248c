#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kx::tool {

// A command line the tool cannot use; the message says which word and why.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// An option a command knows: `--name VALUE` (or `--name=VALUE`) when it takes a value, a bare
// `--name` otherwise.
struct OptionRule {
    std::string name;  // without the dashes
    bool takesValue = true;
    bool repeatable = false;
};

// The words after a command's name, split into its options and the other (positional)
// words. Throws UsageError for an unknown option, a missing value, or a second use of an
// option that is not repeatable.
class ParsedArguments {
public:
    ParsedArguments(const std::vector<std::string>& words, const std::vector<OptionRule>& rules);

    bool has(std::string_view name) const;
    std::optional<std::string> value(std::string_view name) const;
    std::vector<std::string> values(std::string_view name) const;
    const std::vector<std::string>& positional() const noexcept { return positional_; }

private:
    std::vector<std::pair<std::string, std::string>> options_;
    std::vector<std::string> positional_;
};

// Value parsers: each throws UsageError naming the option and quoting the text.
double parseNumber(std::string_view option, std::string_view text);    // finite
double parsePositive(std::string_view option, std::string_view text);  // finite, above 0
double parseTime(std::string_view option, std::string_view text);      // seconds, 0 or more
int64_t parseWhole(std::string_view option, std::string_view text, int64_t min, int64_t max);
// "A:B" into its two halves, both non-empty; `shape` names them for the message ("T:BEAT").
std::pair<std::string, std::string> splitPair(std::string_view option, std::string_view text,
                                              std::string_view shape);

}  // namespace kx::tool
