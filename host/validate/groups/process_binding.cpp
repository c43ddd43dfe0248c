// The process binding group.
#include "host/validate/groups/registry.h"
#include "host/validate/split_checks.h"

namespace kx::host::validate {

Group processBindingGroup() {
    return {"process binding",
            "the processing object tells the host (service 22) exactly when its process entry "
            "changes: binding the same function again is no change (split plug-ins)",
            "nothing", [](const PluginUnderTest& plugin, const ValidationOptions&) {
                std::vector<GroupTest> tests;
                if (plugin.kind == PluginInterface::Split) {
                    tests.push_back({"service 22 against the process entry 1", 0,
                                     byInterface(plugin, nullptr, processBindingChanges)});
                }
                return tests;
            }};
}

}  // namespace kx::host::validate
