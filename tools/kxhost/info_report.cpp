#include "tools/kxhost/info_report.h"

#include <cctype>
#include <cmath>
#include <cstdint>

#include "host/describe/pin_choices.h"
#include "host/describe/pin_codes.h"
#include "host/run/host_error.h"
#include "tools/kxhost/command_line.h"
#include "tools/kxhost/text_table.h"

namespace kx::tool {
namespace {

using nlohmann::ordered_json;

std::string joined(const std::vector<std::string>& words, const std::string& separator) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : separator) + word;
    }
    return text;
}

std::string orDash(const std::optional<std::string>& text) {
    return text && !text->empty() ? *text : "-";
}

std::string processingColumn(const host::PinDescription& pin) {
    return pin.processingPin ? "pin " + std::to_string(*pin.processingPin) : "editor only";
}

ordered_json optionalText(const std::optional<std::string>& text) {
    return text ? ordered_json(*text) : ordered_json(nullptr);
}

// A pin's default as a number when its text is one ("4", "0.5"), null otherwise.
ordered_json defaultNumber(const std::optional<std::string>& text) {
    const std::optional<double> number = text ? finiteNumber(*text) : std::nullopt;
    if (!number) {
        return nullptr;
    }
    // Whole numbers within a 64-bit integer's range are written as integers; converting one
    // beyond it (a plug-in's "1e300") would be undefined.
    constexpr double TwoTo63 = 9223372036854775808.0;
    ordered_json value = *number;
    if (*number >= -TwoTo63 && *number < TwoTo63 && std::trunc(*number) == *number) {
        value = static_cast<int64_t>(*number);
    }
    return value;
}

// The text table's names in the JSON's style: "EditorOnly" becomes "editor-only".
std::string jsonName(const std::string& name) {
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (std::isupper(static_cast<unsigned char>(c)) != 0) {
            text += i == 0 ? "" : "-";
            text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            text += c;
        }
    }
    return text;
}

// A code's name, or null for a code without one (its number is beside it): such a code is
// written as its number, of either sign.
template <typename Code>
ordered_json codeName(const std::string& name, Code code) {
    return name == std::to_string(static_cast<int32_t>(code)) ? ordered_json(nullptr)
                                                              : ordered_json(jsonName(name));
}

uint32_t namedFlags() {
    return PinFlags::Repeating | PinFlags::EditorOnly | PinFlags::AlsoProcessing;
}

ordered_json pinAsJson(const host::PinDescription& pin) {
    ordered_json entry;
    entry["index"] = pin.index;
    entry["name"] = pin.name;
    entry["direction"] = codeName(host::directionName(pin.direction), pin.direction);
    entry["directionCode"] = static_cast<int32_t>(pin.direction);
    entry["datatype"] = codeName(host::datatypeName(pin.datatype), pin.datatype);
    entry["datatypeCode"] = static_cast<int32_t>(pin.datatype);
    entry["default"] = defaultNumber(pin.defaultValue);
    entry["defaultText"] = optionalText(pin.defaultValue);
    entry["datatypeExtra"] = optionalText(pin.datatypeExtra);
    // Only an enumeration has choices; one whose list does not parse has null.
    entry["choices"] = ordered_json::array();
    if (pin.datatype == PinDatatype::Enumeration && pin.datatypeExtra) {
        try {
            for (const host::PinChoice& choice : host::parseChoices(*pin.datatypeExtra)) {
                entry["choices"].push_back({{"text", choice.text}, {"number", choice.number}});
            }
        } catch (const host::HostError&) {
            entry["choices"] = nullptr;  // the raw list stays in datatypeExtra
        }
    }
    ordered_json flags = ordered_json::array();
    for (const std::string& flag : host::flagNames(pin.flags & namedFlags())) {
        flags.push_back(jsonName(flag));
    }
    entry["flags"] = flags;
    entry["unnamedFlags"] = pin.flags & ~namedFlags();
    entry["flagsValue"] = pin.flags;
    entry["processingPin"] =
        pin.processingPin ? ordered_json(*pin.processingPin) : ordered_json(nullptr);
    return entry;
}

}  // namespace

std::string describeAsText(const host::PluginDescription& description) {
    const bool split = description.pluginInterface == host::PluginInterface::Split;
    std::string text =
        description.path + ": " + host::interfaceName(description.pluginInterface) + " plug-in\n";
    std::vector<std::vector<std::string>> properties = {
        {"name", orDash(description.name)},
        {"id", orDash(description.id)},
    };
    if (description.interfaceVersion) {
        properties.push_back({"interface version", std::to_string(*description.interfaceVersion)});
    }
    // The about text keeps its own lines, one row each under its label.
    const std::string about = description.about.value_or("-");
    std::size_t start = 0;
    for (std::size_t end = about.find('\n');; end = about.find('\n', start)) {
        properties.push_back({start == 0 ? "about" : "", about.substr(start, end - start)});
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    text += formatTable(properties) + "\n";

    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> header = {"pin",     "name",    "direction", "datatype",
                                       "default", "choices", "flags"};
    if (split) {
        header.emplace_back("processing side");
    }
    rows.push_back(header);
    for (const host::PinDescription& pin : description.pins) {
        const std::vector<std::string> flags = host::flagNames(pin.flags);
        std::vector<std::string> row = {std::to_string(pin.index),
                                        pin.name,
                                        host::directionName(pin.direction),
                                        host::datatypeName(pin.datatype),
                                        orDash(pin.defaultValue),
                                        orDash(pin.datatypeExtra),
                                        flags.empty() ? "-" : joined(flags, "|")};
        if (split) {
            row.push_back(processingColumn(pin));
        }
        rows.push_back(row);
    }
    text += description.pins.empty() ? "  (no pins)\n" : formatTable(rows);
    return text;
}

ordered_json describeAsJson(const host::PluginDescription& description) {
    ordered_json json;
    json["schemaVersion"] = JsonSchemaVersion;
    json["command"] = "info";
    json["path"] = description.path;
    json["interface"] = host::interfaceName(description.pluginInterface);
    json["interfaceVersion"] = description.interfaceVersion
                                   ? ordered_json(*description.interfaceVersion)
                                   : ordered_json(nullptr);
    json["name"] = optionalText(description.name);
    json["id"] = optionalText(description.id);
    json["about"] = optionalText(description.about);
    json["pins"] = ordered_json::array();
    for (const host::PinDescription& pin : description.pins) {
        json["pins"].push_back(pinAsJson(pin));
    }
    return json;
}

}  // namespace kx::tool
