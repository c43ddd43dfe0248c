#include "host/validate/module_checks/switch_invariant.h"

namespace kx::host {

bool exclusiveSelection(const SplitPinStore& store, std::string* why) {
    int on = 0;
    for (int32_t pin = 0; pin + 1 < static_cast<int32_t>(store.size()); pin += 2) {
        const float input = store.floatValue(pin);
        const bool panel = store.boolValue(pin + 1);
        if (input == 1.0f && panel) {
            ++on;
        } else if (input != 0.0f || panel) {
            if (why != nullptr) {
                *why = "switch input " + std::to_string(pin) + " holds " + std::to_string(input) +
                       " and its panel is " + (panel ? "on" : "off");
            }
            return false;
        }
    }
    if (on != 1 && why != nullptr) {
        *why = std::to_string(on) + " switches on";
    }
    return on == 1;
}

}  // namespace kx::host
