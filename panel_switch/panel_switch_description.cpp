#include <iterator>

#include "panel_switch/panel_switch.h"

namespace panel_switch {
namespace {

namespace PinFlags = kx::PinFlags;
using kx::PinDatatype;
using kx::PinDirection;

// The name is also the identifier: the host gets the same constant for both.
constexpr const char* Name = "Nivo PanelSwitch 6";

constexpr const char* About =
    "Nivo PanelSwitch 6 - v1.0.3\n"
    "by Nivo Audio Works, released 2024-03-18\n"
    "\n"
    "Web: https://nivo-audio.example.org/panel-switch\n"
    "\n"
    "E-mail: modules@nivo-audio.example.org\n"
    "\n"
    "This is a six-way toggle switch, allowing only one to be on at any given moment.";

// Every pin lives on the editor side; bits 0x10000 and 0x20000 are for the host only.
constexpr uint32_t InputFlags = PinFlags::EditorOnly | 0x10000u | 0x20000u;
constexpr uint32_t OutputFlags = PinFlags::EditorOnly | 0x20000u;

struct SwitchPin {
    const char* name;
    PinDirection direction;
    PinDatatype datatype;
    uint32_t flags;
};

constexpr SwitchPin Pins[Pin::Count] = {
    {"Switch 1", PinDirection::Input, PinDatatype::Float, InputFlags},
    {"Panel 1", PinDirection::Output, PinDatatype::Boolean, OutputFlags},
    {"Switch 2", PinDirection::Input, PinDatatype::Float, InputFlags},
    {"Panel 2", PinDirection::Output, PinDatatype::Boolean, OutputFlags},
    {"Switch 3", PinDirection::Input, PinDatatype::Float, InputFlags},
    {"Panel 3", PinDirection::Output, PinDatatype::Boolean, OutputFlags},
    {"Switch 4", PinDirection::Input, PinDatatype::Float, InputFlags},
    {"Panel 4", PinDirection::Output, PinDatatype::Boolean, OutputFlags},
    {"Switch 5", PinDirection::Input, PinDatatype::Float, InputFlags},
    {"Panel 5", PinDirection::Output, PinDatatype::Boolean, OutputFlags},
    {"Switch 6", PinDirection::Input, PinDatatype::Float, InputFlags},
    {"Panel 6", PinDirection::Output, PinDatatype::Boolean, OutputFlags},
};

}  // namespace

bool fillModuleProperties(ModuleProperties& properties) noexcept {
    properties.name = Name;
    properties.id = Name;
    properties.about = About;
    properties.interfaceVersion = kx::SplitInterfaceVersion;
    return true;
}

bool PanelSwitchProcess::getPinDescriptor(int32_t index, PinDescriptor& descriptor) noexcept {
    if (static_cast<uint32_t>(index) >= std::size(Pins)) {
        return false;
    }
    const SwitchPin& pin = Pins[index];
    descriptor.direction = pin.direction;
    descriptor.datatype = pin.datatype;
    descriptor.name = pin.name;
    descriptor.flags = pin.flags;
    return true;
}

}  // namespace panel_switch
