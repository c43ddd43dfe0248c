#include "panel_switch/panel_switch.h"

namespace panel_switch {

using Pin::panelOutput;
using Pin::SwitchCount;
using Pin::switchInput;

PanelSwitchEditor::PanelSwitchEditor(HostCallback hostCallback, uint32_t hostData) noexcept
    : EditorModuleBase(hostCallback, hostData) {}

void PanelSwitchEditor::select(int32_t k) noexcept {
    if (static_cast<uint32_t>(k) >= static_cast<uint32_t>(SwitchCount)) {
        return;
    }
    for (int32_t other = 0; other < SwitchCount; ++other) {
        if (other != k) {
            setFloat(switchInput(other), 0.0f);
        }
    }
    for (int32_t other = 0; other < SwitchCount; ++other) {
        if (other != k) {
            setBool(panelOutput(other), false);
        }
    }
    setFloat(switchInput(k), 1.0f);
    setBool(panelOutput(k), true);
}

void PanelSwitchEditor::open(bool restoreFromPins) noexcept {
    EditorModuleBase::open(restoreFromPins);
    inUpdate_ = true;
    if (!restoreFromPins) {
        select(0);
        inUpdate_ = false;
        return;
    }
    // Every panel output receives a change and ends at the state it had.
    for (int32_t k = 0; k < SwitchCount; ++k) {
        const bool on = getBool(panelOutput(k));
        setBool(panelOutput(k), !on);
        setBool(panelOutput(k), on);
    }
    int32_t selected = 0;
    for (int32_t k = 0; k < SwitchCount; ++k) {
        if (getFloat(switchInput(k)) >= 0.5f) {  // false for a value that is not a number
            selected = k;
            break;
        }
    }
    select(selected);
    inUpdate_ = false;
}

void PanelSwitchEditor::onPinChange(EditorPin& pin) noexcept {
    if (inUpdate_) {
        return;
    }
    inUpdate_ = true;
    const int32_t k = Pin::switchOf(pin.index);
    if (k >= 0) {
        select(k);
    }
    inUpdate_ = false;
}

}  // namespace panel_switch
