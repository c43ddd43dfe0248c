// The shared state group.
#include "host/validate/shared_state.h"

#include "host/validate/groups/registry.h"

namespace kx::host::validate {

Group sharedStateGroup() {
    return {"shared state",
            "three instances alive at once, driven in turn block by block (events, transport, "
            "audio), each compared bit for bit (outputs, host calls, pins) with the same instance "
            "driven alone with the same inputs",
            "nothing", [](const PluginUnderTest& plugin, const ValidationOptions&) {
                return std::vector<GroupTest>{
                    {"three instances in turn 1", 0,
                     byInterface(plugin, singlePartSharedState, splitSharedState)}};
            }};
}

}  // namespace kx::host::validate
