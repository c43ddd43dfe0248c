#pragma once

#include <cstdint>

// The switch's pins, numbered as the host sees them: switch k's input on pin 2k (a float),
// panel k's output on pin 2k + 1 (a boolean), for k from 0 to 5. The pin table, the
// switch's code and the tests all name them here.
namespace panel_switch::Pin {
inline constexpr int32_t SwitchCount = 6;
inline constexpr int32_t Count = 2 * SwitchCount;

constexpr int32_t switchInput(int32_t k) noexcept { return 2 * k; }
constexpr int32_t panelOutput(int32_t k) noexcept { return 2 * k + 1; }

// The switch whose input is pin `index`, or -1 for a panel output or a pin outside the table.
constexpr int32_t switchOf(int32_t index) noexcept {
    return index >= 0 && index < Count && index % 2 == 0 ? index / 2 : -1;
}
}  // namespace panel_switch::Pin
