#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "common/pin_descriptor.h"
#include "host/describe/plugin_description.h"

namespace kx::host::validate {

// What names module 0 of a plug-in, for the checks that hold for one module only: its id and
// its pins' datatypes, in order. Empty when the module gave none, or crashed or hung giving it.
struct ModuleIdentity {
    std::string id;
    std::vector<PinDatatype> pinDatatypes;
};

struct ChildTally;

// Asks module 0 of the plug-in at `path` for its identity in this process, and keeps it in
// the tally's identity fields.
void askIdentity(ChildTally& tally, const std::string& path, PluginInterface kind);

// Asks the plug-in at `path` for module 0's identity in a child of its own (in this process
// when `inProcess`), which may take `timeLimit` without a call.
ModuleIdentity findIdentity(const std::string& path, PluginInterface kind, bool inProcess,
                            std::chrono::milliseconds timeLimit);

}  // namespace kx::host::validate
