#include "tools/kxhost/pin_settings.h"

#include <bit>
#include <cmath>

#include "host/describe/pin_choices.h"
#include "host/run/host_error.h"
#include "tools/kxhost/command_line.h"

namespace kx::tool {

std::vector<std::string> audioOutputNames(const host::PluginDescription& description) {
    std::vector<std::string> names;
    for (const host::PinDescription& pin : description.pins) {
        if (pin.direction == PinDirection::Output && pin.datatype == PinDatatype::Audio) {
            names.push_back(pin.name);
        }
    }
    return names;
}

bool isAudioInput(const host::PinDescription& pin) {
    return pin.direction == PinDirection::Input && pin.datatype == PinDatatype::Audio;
}

bool isSettableInput(const host::PinDescription& pin) {
    return pin.direction == PinDirection::Input && pin.datatype != PinDatatype::Audio &&
           pin.datatype != PinDatatype::Text;
}

const host::PinDescription* findInputPin(const host::PluginDescription& description,
                                         std::string_view name, PinFilter accepts) {
    for (const host::PinDescription& pin : description.pins) {
        if (pin.direction == PinDirection::Input && pin.name == name &&
            (accepts == nullptr || accepts(pin))) {
            return &pin;
        }
    }
    return nullptr;
}

std::string inputNames(const host::PluginDescription& description, PinFilter accepts) {
    std::string names;
    for (const host::PinDescription& pin : description.pins) {
        if (pin.direction == PinDirection::Input && accepts(pin)) {
            names += (names.empty() ? "" : ", ") + pin.name;
        }
    }
    return names.empty() ? "none" : names;
}

std::optional<int32_t> pinEventValue(const host::PinDescription& pin, std::string_view text) {
    switch (pin.datatype) {
    case PinDatatype::Enumeration: {
        std::vector<host::PinChoice> choices;
        try {
            choices = host::parseChoices(pin.datatypeExtra.value_or(""));
        } catch (const host::HostError&) {
            return std::nullopt;
        }
        const std::optional<host::PinChoice> choice = host::findChoice(choices, text);
        return choice ? std::optional<int32_t>(choice->number) : std::nullopt;
    }
    case PinDatatype::Float: {
        const std::optional<double> value = finiteNumber(text);
        if (!value || std::abs(*value) > 3.4e38) {
            return std::nullopt;
        }
        return std::bit_cast<int32_t>(static_cast<float>(*value));
    }
    case PinDatatype::Boolean:
        if (text == "1" || text == "on" || text == "true") {
            return 1;
        }
        if (text == "0" || text == "off" || text == "false") {
            return 0;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

host::PinEvent pinSetting(const host::PluginDescription& description, std::string_view option,
                          std::string_view given, std::string_view setting, int64_t at) {
    const std::string asked = quoted(option, given);
    const std::size_t equals = setting.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        throw UsageError(asked + " is not NAME=VALUE");
    }
    const std::string_view name = setting.substr(0, equals);
    const std::string_view text = setting.substr(equals + 1);
    const host::PinDescription* pin = findInputPin(description, name);
    if (pin == nullptr || !isSettableInput(*pin)) {
        throw UsageError(asked + ": no input pin '" + std::string(name) +
                         "' to set (inputs: " + inputNames(description, isSettableInput) + ")");
    }
    const std::optional<int32_t> value = pinEventValue(*pin, text);
    if (!value) {
        std::string wanted;
        switch (pin->datatype) {
        case PinDatatype::Enumeration:
            wanted = "one of its choices (" + pin->datatypeExtra.value_or("none") + ")";
            break;
        case PinDatatype::Float:
            wanted = "a number";
            break;
        default:
            wanted = "on or off (1, 0, true, false)";
            break;
        }
        throw UsageError(asked + ": " + pin->name + " takes " + wanted);
    }
    return {at, pin->index, *value};
}

std::vector<host::PinEvent> defaultPinEvents(const host::PluginDescription& description) {
    std::vector<host::PinEvent> events;
    for (const host::PinDescription& pin : description.pins) {
        if (pin.direction != PinDirection::Input || !pin.defaultValue) {
            continue;
        }
        if (const std::optional<int32_t> value = pinEventValue(pin, *pin.defaultValue)) {
            events.push_back({0, pin.index, *value});
        }
    }
    return events;
}

}  // namespace kx::tool
