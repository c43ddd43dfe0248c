#pragma once

#include <cstdint>

namespace kx::host {

// The most pins the host asks a module for: a module that never answers false would
// otherwise keep the host asking, and its list growing, until memory runs out.
inline constexpr int32_t MostDescribedPins = 4096;

}  // namespace kx::host
