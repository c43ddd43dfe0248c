#include "tools/kxhost/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kx::tool {
namespace {

std::string quoted(std::string_view option, std::string_view text) {
    return "--" + std::string(option) + ": '" + std::string(text) + "'";
}

}  // namespace

ParsedArguments::ParsedArguments(const std::vector<std::string>& words,
                                 const std::vector<OptionRule>& rules) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() < 3 || word.rfind("--", 0) != 0) {
            positional_.push_back(word);
            continue;
        }
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(2, equals == std::string::npos ? equals : equals - 2);
        const auto rule =
            std::find_if(rules.begin(), rules.end(),
                         [&name](const OptionRule& known) { return known.name == name; });
        if (rule == rules.end()) {
            throw UsageError("unknown option '--" + name + "'");
        }
        if (!rule->repeatable && has(name)) {
            throw UsageError("--" + name + " is given more than once");
        }
        std::string optionValue;
        if (!rule->takesValue) {
            if (equals != std::string::npos) {
                throw UsageError("--" + name + " takes no value");
            }
        } else if (equals != std::string::npos) {
            optionValue = word.substr(equals + 1);
        } else if (i + 1 < words.size()) {
            optionValue = words[++i];
        } else {
            throw UsageError("--" + name + " needs a value");
        }
        options_.emplace_back(name, optionValue);
    }
}

bool ParsedArguments::has(std::string_view name) const {
    return std::any_of(options_.begin(), options_.end(),
                       [name](const auto& option) { return option.first == name; });
}

std::optional<std::string> ParsedArguments::value(std::string_view name) const {
    std::optional<std::string> found;
    for (const auto& [optionName, optionValue] : options_) {
        if (optionName == name) {
            found = optionValue;
        }
    }
    return found;
}

std::vector<std::string> ParsedArguments::values(std::string_view name) const {
    std::vector<std::string> found;
    for (const auto& [optionName, optionValue] : options_) {
        if (optionName == name) {
            found.push_back(optionValue);
        }
    }
    return found;
}

double parseNumber(std::string_view option, std::string_view text) {
    double number = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc{} || stop != end || !std::isfinite(number)) {
        throw UsageError(quoted(option, text) + " is not a number");
    }
    return number;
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
    if (text.empty() || error != std::errc{} || stop != end) {
        throw UsageError(quoted(option, text) + " is not a whole number");
    }
    if (number < min || number > max) {
        throw UsageError(quoted(option, text) + " must be from " + std::to_string(min) + " to " +
                         std::to_string(max));
    }
    return number;
}

std::pair<std::string, std::string> splitPair(std::string_view option, std::string_view text,
                                              std::string_view shape) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) {
        throw UsageError(quoted(option, text) + " is not " + std::string(shape));
    }
    return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

}  // namespace kx::tool
