#pragma once

#include <cstdint>
#include <limits>

namespace kx::host {

// The integers and floats a host should try where a module takes any value: the edges of
// the type and the values that break arithmetic. The first ones are ordinary.
inline constexpr int32_t SpecialIntegers[] = {0, 1, -1, std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<int32_t>::max()};
inline constexpr int OrdinaryIntegers = 3;  // 0, 1 and -1

inline constexpr float SpecialFloats[] = {0.0f,
                                          -0.0f,
                                          std::numeric_limits<float>::denorm_min(),
                                          std::numeric_limits<float>::quiet_NaN(),
                                          std::numeric_limits<float>::infinity(),
                                          -std::numeric_limits<float>::infinity(),
                                          1e30f};
inline constexpr int OrdinaryFloats = 1;  // 0

}  // namespace kx::host
