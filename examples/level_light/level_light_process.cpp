#include "level_light.h"

namespace example {

bool describeLevelLight(kx::ModuleProperties& properties) noexcept {
    properties.name = "Example Level Light";
    properties.id = "Example Level Light";
    properties.about = "a light that is on while the level is one half or more";
    return true;
}

void LevelLightProcess::open() noexcept {
    setProcessFunction(
        kx::ProcessBinding{kx::objectFunction<&LevelLightProcess::process>(), 0, 0, 0});
    ProcessModuleBase::open();  // builds the pin table from the kept descriptors: none here
}

// Both pins are the editor's: EditorOnly keeps them off the processing side.
bool LevelLightProcess::getPinDescriptor(int32_t index, kx::PinDescriptor& descriptor) noexcept {
    using kx::PinDatatype;
    using kx::PinDirection;
    switch (index) {
    case LevelPin:
        descriptor = {nullptr,
                      PinDirection::Input,
                      PinDatatype::Float,
                      "Level",
                      "0",
                      nullptr,
                      kx::PinFlags::EditorOnly,
                      0};
        return true;
    case LightPin:
        descriptor = {nullptr,
                      PinDirection::Output,
                      PinDatatype::Boolean,
                      "Light",
                      nullptr,
                      nullptr,
                      kx::PinFlags::EditorOnly,
                      0};
        return true;
    default:
        return false;
    }
}

void LevelLightProcess::process() noexcept {}

}  // namespace example
