#include "tools/kxhost/info_report.h"

#include "host/host_error.h"
#include "host/pin_choices.h"
#include "host/pin_codes.h"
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

ordered_json pinAsJson(const host::PinDescription& pin, bool split) {
    ordered_json entry;
    entry["index"] = pin.index;
    entry["name"] = pin.name;
    entry["direction"] = host::directionName(pin.direction);
    entry["datatype"] = host::datatypeName(pin.datatype);
    entry["datatypeCode"] = static_cast<int32_t>(pin.datatype);
    entry["default"] = optionalText(pin.defaultValue);
    entry["datatypeExtra"] = optionalText(pin.datatypeExtra);
    if (pin.datatype == PinDatatype::Enumeration && pin.datatypeExtra) {
        try {
            ordered_json choices = ordered_json::array();
            for (const host::PinChoice& choice : host::parseChoices(*pin.datatypeExtra)) {
                choices.push_back({{"text", choice.text}, {"number", choice.number}});
            }
            entry["choices"] = choices;
        } catch (const host::HostError&) {
            entry["choices"] = nullptr;  // the raw list stays in datatypeExtra
        }
    }
    entry["flags"] = host::flagNames(pin.flags);
    entry["flagsValue"] = pin.flags;
    if (split) {
        entry["processingPin"] =
            pin.processingPin ? ordered_json(*pin.processingPin) : ordered_json(nullptr);
    }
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
        properties.push_back({"interface", std::to_string(*description.interfaceVersion)});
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
    const bool split = description.pluginInterface == host::PluginInterface::Split;
    ordered_json json;
    json["path"] = description.path;
    json["interface"] = host::interfaceName(description.pluginInterface);
    json["name"] = optionalText(description.name);
    json["id"] = optionalText(description.id);
    json["about"] = optionalText(description.about);
    if (description.interfaceVersion) {
        json["interfaceVersion"] = *description.interfaceVersion;
    }
    json["pins"] = ordered_json::array();
    for (const host::PinDescription& pin : description.pins) {
        json["pins"].push_back(pinAsJson(pin, split));
    }
    return json;
}

}  // namespace kx::tool
