#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::host {

// One entry of an enumeration pin's choice list: the text the host shows and the number the
// pin's variable holds when it is chosen.
struct PinChoice {
    std::string text;
    int32_t number;

    bool operator==(const PinChoice&) const = default;
};

// The entries of a choice list written "text=number,text=number,...". Throws HostError
// quoting the entry that has no '=' or no whole number after it.
std::vector<PinChoice> parseChoices(std::string_view list);

// The entry whose text, or failing that whose number written out, is `value`.
std::optional<PinChoice> findChoice(const std::vector<PinChoice>& choices, std::string_view value);

}  // namespace kx::host
