#include "tools/kxhost/switch_session.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "split/interface_codes.h"
#include "tools/kxhost/command_line.h"
#include "tools/kxhost/info_report.h"

namespace kx::tool {
namespace {

constexpr std::size_t StepWidth = 15;  // "open, restoring"

// Cells one blank apart, each value as `cell` writes it.
template <typename Value, typename Cell>
std::string cellsText(const std::vector<Value>& values, Cell cell) {
    std::string text;
    for (const Value value : values) {
        text += text.empty() ? "" : " ";
        text += cell(value);
    }
    // The last cell's padding is the column's.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool isOnOrOff(float value) { return value == 1.0f || value == 0.0f; }

// A switch, in a cell of `width`: "X" for 1, "." for 0. A value between shows in three
// letters as its hundredths rounded down, so that 0.4999 stays below 0.5 (".49"; ".01" for
// one nearer 0),
// one beyond as "<0", ">1" or "NaN"; in a one-letter cell they are "~", "<", ">" and "?".
std::string switchCell(float value, std::size_t width) {
    const bool wide = width >= 3;
    const char* text = wide ? "NaN" : "?";
    long hundredths = 0;
    if (isOnOrOff(value)) {
        text = value == 1.0f ? "X" : ".";
    } else if (value < 0.0f) {
        text = wide ? "<0" : "<";
    } else if (value > 1.0f) {
        text = wide ? ">1" : ">";
    } else if (!std::isnan(value)) {
        text = wide ? nullptr : "~";
        hundredths =
            std::clamp(std::lround(std::floor(static_cast<double>(value) * 100.0)), 1L, 99L);
    }
    char cell[8];
    if (text != nullptr) {
        static_cast<void>(std::snprintf(cell, sizeof cell, "%-*s", static_cast<int>(width), text));
    } else {
        static_cast<void>(std::snprintf(cell, sizeof cell, ".%02ld", hundredths));
    }
    return cell;
}

// A panel: "X" on, "." off.
std::string panelCell(bool on) { return on ? "X" : "."; }

// The width of so many cells of `width`, one blank apart; none take no room.
std::size_t cellsWidth(std::size_t cells, std::size_t width = 1) {
    return cells == 0 ? 0 : cells * (width + 1) - 1;
}

// One line of four columns, two blanks apart; the switches and panels columns are as wide
// as their cells.
std::string line(const std::vector<std::string>& cells, std::size_t inputs, std::size_t outputs,
                 std::size_t cellWidth) {
    const std::size_t widths[] = {StepWidth,
                                  std::max<std::size_t>(cellsWidth(inputs, cellWidth), 8),
                                  std::max<std::size_t>(cellsWidth(outputs), 6)};
    std::string text;
    for (std::size_t column = 0; column < 3; ++column) {
        text += cells[column];
        text.append(std::max(widths[column], cells[column].size()) - cells[column].size() + 2, ' ');
    }
    return text + cells[3];
}

}  // namespace

Press parsePress(const std::string& word, int32_t inputCount) {
    const bool byPin = word.rfind("pin:", 0) == 0;
    const std::string number = byPin ? word.substr(4) : word;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    const bool whole =
        !number.empty() && error == std::errc{} && end == number.data() + number.size();
    if (byPin) {
        if (!whole || value < INT32_MIN || value > INT32_MAX) {
            throw UsageError("press '" + word + "': pin: takes a pin index");
        }
        return {std::nullopt, static_cast<int32_t>(value)};
    }
    if (!whole || value < 1 || value > inputCount) {
        throw UsageError("press '" + word + "': not a switch from 1 to " +
                         std::to_string(inputCount) + ", nor pin:INDEX");
    }
    return {static_cast<int32_t>(value), 0};
}

SwitchSession::SwitchSession(const host::SplitPlugin& plugin, bool echoWrites) : instance_(plugin) {
    if (echoWrites) {
        instance_.editor().setWriteEcho(host::WriteEcho::Every);
    }
    const std::vector<PinDescriptor>& pins = instance_.processor().describePins();
    for (std::size_t index = 0; index < pins.size(); ++index) {
        (pins[index].direction == PinDirection::Input ? inputs_ : outputs_)
            .push_back(static_cast<int32_t>(index));
    }
}

SwitchRow SwitchSession::restore(const std::vector<float>& values) {
    for (std::size_t i = 0; i < values.size() && i < inputs_.size(); ++i) {
        instance_.pins().setFloat(inputs_[i], values[i]);
    }
    return row("before open");
}

SwitchRow SwitchSession::open(bool restoreFromPins) {
    instance_.open(restoreFromPins);
    return row(restoreFromPins ? "open, restoring" : "open, fresh");
}

SwitchRow SwitchSession::press(const Press& press) {
    host::SplitEditor& editor = instance_.editor();
    if (press.input) {
        const int32_t pin = inputs_[static_cast<std::size_t>(*press.input - 1)];
        editor.press(pin);
        return row("press " + std::to_string(*press.input));
    }
    if (instance_.pins().has(press.pin)) {
        editor.press(press.pin);
    } else {
        editor.notifyPinChange(press.pin);
    }
    return row("pin " + std::to_string(press.pin));
}

SwitchRow SwitchSession::row(std::string step) {
    SwitchRow result;
    result.step = std::move(step);
    const host::SplitPinStore& pins = instance_.pins();
    for (int32_t pin : inputs_) {
        result.inputValues.push_back(pins.floatValue(pin));
    }
    for (int32_t pin : outputs_) {
        result.outputsOn.push_back(pins.word(pin) != 0);
    }
    // The log holds this step's calls only: a press costs the same whatever came before.
    host::CallLog& log = instance_.editor().log();
    result.writes = log.count(EditorService::SetValue);
    log.clear();
    return result;
}

std::size_t switchCellWidth(const std::vector<float>& restored) {
    return std::all_of(restored.begin(), restored.end(), isOnOrOff) ? 1 : 3;
}

std::string headerLine(std::size_t inputs, std::size_t outputs, std::size_t cellWidth) {
    return line({"step", "switches", "panels", "writes"}, inputs, outputs, cellWidth);
}

std::string rowLine(const SwitchRow& row, std::size_t cellWidth) {
    return line({row.step,
                 cellsText(row.inputValues,
                           [cellWidth](float value) { return switchCell(value, cellWidth); }),
                 cellsText(row.outputsOn, panelCell), std::to_string(row.writes)},
                row.inputValues.size(), row.outputsOn.size(), cellWidth);
}

}  // namespace kx::tool

namespace kx::tool {

std::string rowJson(const SwitchRow& row) {
    nlohmann::ordered_json json;
    json["schemaVersion"] = JsonSchemaVersion;
    json["command"] = "switch";
    json["step"] = row.step;
    json["switches"] = nlohmann::ordered_json::array();
    for (const float value : row.inputValues) {
        json["switches"].push_back(static_cast<double>(value));
    }
    json["panels"] = row.outputsOn;
    json["writes"] = row.writes;
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kx::tool
