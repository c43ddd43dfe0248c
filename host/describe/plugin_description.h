#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/pin_descriptor.h"
#include "host/run/plugin_library.h"

namespace kx::host {

// The two generations of the host's module interface.
enum class PluginInterface { SinglePart, Split };

// "single-part" or "split".
const char* interfaceName(PluginInterface pluginInterface);

// Which interface a library speaks, told by its exports: `main` is the single-part
// interface, `getModuleProperties` together with `makeModule` the split one. Throws
// HostError naming the file when it exports neither.
PluginInterface pluginInterface(const PluginLibrary& library);

// One pin as the plug-in describes it. Texts the plug-in left unwritten are absent.
struct PinDescription {
    int32_t index = 0;
    std::string name;
    PinDirection direction = PinDirection::Input;
    PinDatatype datatype = PinDatatype::Enumeration;
    std::optional<std::string> defaultValue;
    std::optional<std::string> datatypeExtra;  // an enumeration's choice list
    uint32_t flags = 0;
    // Split plug-ins only: the pin's number on the processing side, or absent when that
    // side makes no pin for it (editor only).
    std::optional<int32_t> processingPin;
};

// What a plug-in tells the host about itself and its pins.
struct PluginDescription {
    std::string path;
    PluginInterface pluginInterface = PluginInterface::SinglePart;
    std::optional<std::string> name;
    std::optional<std::string> id;
    std::optional<std::string> about;
    std::optional<int32_t> interfaceVersion;  // written by split plug-ins only
    std::vector<PinDescription> pins;
};

// Loads the plug-in, makes an instance as the host does (for a split library: module 0's
// processing object) and asks it for its properties and its pins, one index at a time until
// it answers false. Throws HostError naming the file when it does not load, exports no
// entry of either interface or makes no instance.
PluginDescription describePlugin(const std::string& path);
// The same on a library that is loaded already: nothing more is loaded.
PluginDescription describePlugin(const std::shared_ptr<const PluginLibrary>& library);

}  // namespace kx::host
