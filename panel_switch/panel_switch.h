#pragma once

#include <cstdint>

#include "common/module_properties.h"
#include "common/pin_descriptor.h"
#include "panel_switch/switch_pins.h"
#include "split/editor_module_base.h"
#include "split/process_module_base.h"

namespace panel_switch {

using kx::EditorModuleBase;
using kx::EditorPin;
using kx::HostCallback;
using kx::ModuleProperties;
using kx::PinDescriptor;
using kx::ProcessModuleBase;

// The six-way panel switch: switch inputs and panel outputs (switch_pins.h), all twelve on
// the editor side.

// Writes the switch's name (also its identifier), about text and interface version.
bool fillModuleProperties(ModuleProperties& properties) noexcept;

// The processing side does no audio work: it describes the pins and tells the host it is
// idle, at open and in every block.
class PanelSwitchProcess final : public ProcessModuleBase {
public:
    PanelSwitchProcess(HostCallback hostCallback, uint32_t hostData) noexcept;
    ~PanelSwitchProcess() override = default;

    // Binds process (service 22 the first time), builds the pin table, in which no pin of
    // the switch is kept, and sends service 10.
    void open() noexcept override;
    // Pins 0 to 11: direction, datatype, name and flags; nothing else is written.
    bool getPinDescriptor(int32_t index, PinDescriptor& descriptor) noexcept override;

private:
    // Once per block: service 10 and nothing else.
    void process() noexcept;
};

// The editor side holds the whole behaviour: exactly one switch is on, and the pins show it.
// The selection lives in the pin values that the host keeps.
class PanelSwitchEditor final : public EditorModuleBase {
public:
    PanelSwitchEditor(HostCallback hostCallback, uint32_t hostData) noexcept;
    ~PanelSwitchEditor() override = default;

    // Restores the selection from the switch inputs (the lowest one at 0.5 or more wins,
    // switch 0 when none is) after giving every panel output a change, or resets it to
    // switch 0. Notices that arrive meanwhile are ignored.
    void open(bool restoreFromPins) noexcept override;
    // A change on switch input 2k selects switch k, whatever its new value; other pins
    // change nothing. Ignored while open or an earlier change is still being answered,
    // which includes the notices that our own writes cause.
    void onPinChange(EditorPin& pin) noexcept override;

    // Makes switch k the selected one: every other switch input to 0.0 and panel output to
    // false, in ascending order, then the switch's input to 1.0 and its output to true.
    // Twelve writes whatever the pins held; k outside 0 to 5 writes nothing.
    void select(int32_t k) noexcept;

private:
    float getFloat(int32_t index) noexcept { return pin(index).getFloat(); }
    void setFloat(int32_t index, float value) noexcept { pin(index).setFloat(value); }
    bool getBool(int32_t index) noexcept { return pin(index).getInt() != 0; }
    void setBool(int32_t index, bool value) noexcept { pin(index).setBool(value); }

    bool inUpdate_ = false;
};

}  // namespace panel_switch
