#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/describe/plugin_description.h"
#include "host/measure/scripted_render.h"

namespace kx::tool {

// Which inputs an option reaches: --input the audio ones, --set every other but text.
using PinFilter = bool (*)(const host::PinDescription& pin);
bool isAudioInput(const host::PinDescription& pin);
bool isSettableInput(const host::PinDescription& pin);

// The first input pin named `name` (its descriptor's name, exactly) that `accepts` takes
// (any input without it); null when the plug-in has none.
const host::PinDescription* findInputPin(const host::PluginDescription& description,
                                         std::string_view name, PinFilter accepts = nullptr);

// The names of the inputs that `accepts` takes, for a message: "In, Side", or "none".
std::string inputNames(const host::PluginDescription& description, PinFilter accepts);

// The names of the plug-in's audio outputs, in pin order: the channels of a render.
std::vector<std::string> audioOutputNames(const host::PluginDescription& description);

// The value a pin event carries for `text` on a pin: an enumeration's choice by its text or
// its number, a float's bits, a boolean as 1 or 0 (1, 0, on, off, true, false). Absent when
// the text is none of these for the pin.
std::optional<int32_t> pinEventValue(const host::PinDescription& pin, std::string_view text);

// "NAME=VALUE" for option `option` as the event that sets the pin at sample `at`. Throws
// UsageError naming the option and quoting `given` (the option's whole value) when the pin
// is no settable input or the value does not fit.
host::PinEvent pinSetting(const host::PluginDescription& description, std::string_view option,
                          std::string_view given, std::string_view setting, int64_t at);

// The pins' defaults as the host delivers them before the first sample: one event at sample
// 0 for each input with a default that fits it.
std::vector<host::PinEvent> defaultPinEvents(const host::PluginDescription& description);

}  // namespace kx::tool
