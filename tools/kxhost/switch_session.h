#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/run/split_host.h"

namespace kx::tool {

// One step of a switch session: a press of a switch input (its number among the inputs,
// from 1), or a change notice for any pin index the host names itself.
struct Press {
    std::optional<int32_t> input;  // 1 for the first input pin, 2 for the second, ...
    int32_t pin = 0;               // used when `input` is absent
};

// Reads "3" (the third switch input) or "pin:7" (pin index 7). Throws UsageError.
Press parsePress(const std::string& word, int32_t inputCount);

// The pins after one step, as the host keeps them, and how many writes the module made.
struct SwitchRow {
    std::string step;
    std::vector<float> inputValues;  // as the host keeps them
    std::vector<bool> outputsOn;
    std::size_t writes = 0;  // editor service 15 calls in the step
};

// A split plug-in's two objects, made and opened as the host does, with a user pressing its
// switches. Inputs are the Input descriptors, outputs the Output ones, in index order. The
// editor's call log is read and emptied at every step.
class SwitchSession {
public:
    explicit SwitchSession(const host::SplitPlugin& plugin, bool echoWrites = false);

    int32_t inputCount() const noexcept { return static_cast<int32_t>(inputs_.size()); }
    std::size_t outputCount() const noexcept { return outputs_.size(); }

    // Sets the switch inputs before opening; one value per input.
    SwitchRow restore(const std::vector<float>& values);
    // Opens the processing object, then the editor: restoring from the pins or afresh.
    SwitchRow open(bool restoreFromPins);
    // A user's press: the host flips the pin it names and sends the editor the notice; a pin
    // the host does not keep only gets the notice.
    SwitchRow press(const Press& press);

    host::SplitInstance& instance() noexcept { return instance_; }

private:
    SwitchRow row(std::string step);

    host::SplitInstance instance_;
    std::vector<int32_t> inputs_;
    std::vector<int32_t> outputs_;
};

// How wide a switch's cell is in a session's table: one letter ("X", "."), or three when
// the switches start from values between (".25"), as --restore may give them.
std::size_t switchCellWidth(const std::vector<float>& restored);

// The header over the rows of a session with so many inputs and outputs, and one row; the
// columns have fixed widths, so that rows can be printed as they come and stay aligned
// whatever values the switches take.
std::string headerLine(std::size_t inputs, std::size_t outputs, std::size_t cellWidth = 1);
std::string rowLine(const SwitchRow& row, std::size_t cellWidth = 1);
// One row as one line of JSON in the schema of `info --json`.
std::string rowJson(const SwitchRow& row);

}  // namespace kx::tool
