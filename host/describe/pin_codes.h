#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/pin_descriptor.h"

namespace kx::host {

// The codes of a pin descriptor as a person reads them. A code without a name is written as
// its number.
std::string directionName(PinDirection direction);
std::string datatypeName(PinDatatype datatype);

// The set bits of a descriptor's flags, lowest first: the named ones by name (Repeating,
// EditorOnly, AlsoProcessing), every other bit as its own hexadecimal number ("0x10000").
std::vector<std::string> flagNames(uint32_t flags);

}  // namespace kx::host
