#include "host/describe/pin_choices.h"

#include <charconv>

#include "host/run/host_error.h"

namespace kx::host {
namespace {

PinChoice parseEntry(std::string_view entry) {
    const std::size_t equals = entry.rfind('=');
    if (equals == std::string_view::npos) {
        throw HostError("choice '" + std::string(entry) + "' has no '='");
    }
    const std::string_view digits = entry.substr(equals + 1);
    int32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
        throw HostError("choice '" + std::string(entry) + "' has no whole number after '='");
    }
    return {std::string(entry.substr(0, equals)), number};
}

}  // namespace

std::vector<PinChoice> parseChoices(std::string_view list) {
    std::vector<PinChoice> choices;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        choices.push_back(parseEntry(list.substr(0, comma)));
        if (comma == std::string_view::npos) {
            break;
        }
        list.remove_prefix(comma + 1);
    }
    return choices;
}

std::optional<PinChoice> findChoice(const std::vector<PinChoice>& choices, std::string_view value) {
    for (const PinChoice& choice : choices) {
        if (choice.text == value) {
            return choice;
        }
    }
    for (const PinChoice& choice : choices) {
        if (std::to_string(choice.number) == value) {
            return choice;
        }
    }
    return std::nullopt;
}

}  // namespace kx::host
