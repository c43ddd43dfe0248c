#include "panel_switch/panel_switch.h"

namespace kx {

PanelSwitchEditor::PanelSwitchEditor(HostCallback hostCallback, uint32_t hostData) noexcept
    : EditorModuleBase(hostCallback, hostData) {}

void PanelSwitchEditor::select(int32_t k) noexcept {
    if (static_cast<uint32_t>(k) >= static_cast<uint32_t>(SwitchCount)) {
        return;
    }
    for (int32_t other = 0; other < SwitchCount; ++other) {
        if (other != k) {
            setFloat(2 * other, 0.0f);
        }
    }
    for (int32_t other = 0; other < SwitchCount; ++other) {
        if (other != k) {
            setBool(2 * other + 1, false);
        }
    }
    setFloat(2 * k, 1.0f);
    setBool(2 * k + 1, true);
}

void PanelSwitchEditor::open(bool restoreFromPins) noexcept {
    EditorModuleBase::open(restoreFromPins);
    inUpdate = true;
    if (!restoreFromPins) {
        select(0);
        inUpdate = false;
        return;
    }
    // Every panel output receives a change and ends at the state it had.
    for (int32_t k = 0; k < SwitchCount; ++k) {
        const bool on = getBool(2 * k + 1);
        setBool(2 * k + 1, !on);
        setBool(2 * k + 1, on);
    }
    int32_t selected = 0;
    for (int32_t k = 0; k < SwitchCount; ++k) {
        if (getFloat(2 * k) >= 0.5f) {  // false for a value that is not a number
            selected = k;
            break;
        }
    }
    select(selected);
    inUpdate = false;
}

void PanelSwitchEditor::onPinChange(EditorPin& pin) noexcept {
    if (inUpdate) {
        return;
    }
    inUpdate = true;
    const int32_t index = pin.index;
    if (index >= 0 && index <= 2 * (SwitchCount - 1) && index % 2 == 0) {
        select(index / 2);
    }
    inUpdate = false;
}

}  // namespace kx
