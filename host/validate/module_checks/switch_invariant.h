#pragma once

#include <string>

#include "host/run/split_pin_store.h"

namespace kx::host {

// The state an exclusive switch keeps on its pins (switch inputs at even indexes, their
// panel outputs after them): exactly one switch input holds 1.0 and its panel is on, every
// other switch input holds 0.0 and every other panel is off. When it does not hold and
// `why` is given, it says what broke it.
bool exclusiveSelection(const SplitPinStore& store, std::string* why = nullptr);

}  // namespace kx::host
