#include "host/describe/pin_codes.h"

#include <cstdio>

namespace kx::host {

std::string directionName(PinDirection direction) {
    switch (direction) {
    case PinDirection::Input:
        return "Input";
    case PinDirection::Output:
        return "Output";
    }
    return std::to_string(static_cast<int32_t>(direction));
}

std::string datatypeName(PinDatatype datatype) {
    switch (datatype) {
    case PinDatatype::Enumeration:
        return "Enumeration";
    case PinDatatype::Text:
        return "Text";
    case PinDatatype::Boolean:
        return "Boolean";
    case PinDatatype::Audio:
        return "Audio";
    case PinDatatype::Float:
        return "Float";
    }
    return std::to_string(static_cast<int32_t>(datatype));
}

std::vector<std::string> flagNames(uint32_t flags) {
    std::vector<std::string> names;
    for (uint32_t bit = 1; bit != 0; bit <<= 1U) {
        if ((flags & bit) == 0) {
            continue;
        }
        if (bit == PinFlags::Repeating) {
            names.emplace_back("Repeating");
        } else if (bit == PinFlags::EditorOnly) {
            names.emplace_back("EditorOnly");
        } else if (bit == PinFlags::AlsoProcessing) {
            names.emplace_back("AlsoProcessing");
        } else {
            char number[16];
            static_cast<void>(std::snprintf(number, sizeof number, "0x%X", bit));
            names.emplace_back(number);
        }
    }
    return names;
}

}  // namespace kx::host
