#pragma once

#include <cstdint>

#include "common/module_properties.h"
#include "split/editor_module_base.h"
#include "split/process_module_base.h"

namespace example {

// An example split module: the light turns on while the level stands at one half or more.
// Both pins live on the editor side; the processing side describes them and stays idle.
inline constexpr int32_t LevelPin = 0;
inline constexpr int32_t LightPin = 1;

bool describeLevelLight(kx::ModuleProperties& properties) noexcept;

// The processing side: the pin descriptions, and a process function with nothing to do.
class LevelLightProcess final : public kx::ProcessModuleBase {
public:
    LevelLightProcess(kx::HostCallback host, uint32_t hostData) noexcept
        : ProcessModuleBase(host, hostData) {}

private:
    void open() noexcept override;
    bool getPinDescriptor(int32_t index, kx::PinDescriptor& descriptor) noexcept override;
    void process() noexcept;
};

// The editor side: reads the level and writes the light, through the host.
class LevelLightEditor final : public kx::EditorModuleBase {
public:
    LevelLightEditor(kx::HostCallback host, uint32_t hostData) noexcept
        : EditorModuleBase(host, hostData) {}

private:
    void open(bool restoreFromPins) noexcept override;
    void onPinChange(kx::EditorPin& changed) noexcept override;
    void showLevel(float level) noexcept;
};

}  // namespace example
