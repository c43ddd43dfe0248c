#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/plugin_description.h"

namespace kx::tool {

// A plug-in's description for a person: its properties, then one row per pin.
std::string describeAsText(const host::PluginDescription& description);

// The same as JSON: codes by name and by number, flags decoded, an enumeration's choices
// parsed into entries when the list is well formed.
nlohmann::ordered_json describeAsJson(const host::PluginDescription& description);

}  // namespace kx::tool
