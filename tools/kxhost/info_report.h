#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/describe/plugin_description.h"

namespace kx::tool {

// A plug-in's description for a person: its properties, then one row per pin.
std::string describeAsText(const host::PluginDescription& description);

// The version of the JSON that every command prints with --json; a change that breaks a
// reader raises it.
inline constexpr int JsonSchemaVersion = 1;

// The same as JSON: every key always there (null or [] when empty), names in lower case with
// hyphens beside their numbers, a default that is a number as a number, an enumeration's
// choices parsed into entries when the list is well formed.
nlohmann::ordered_json describeAsJson(const host::PluginDescription& description);

}  // namespace kx::tool
