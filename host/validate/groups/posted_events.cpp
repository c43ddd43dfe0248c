// The posted events group.
#include "host/validate/groups/registry.h"
#include "host/validate/split_checks.h"

namespace kx::host::validate {

Group postedEventsGroup() {
    return {"posted events",
            "every pin update the processing object posts (service 19) names a pin inside the "
            "table whose size service 14 gave (split plug-ins)",
            "nothing", [](const PluginUnderTest& plugin, const ValidationOptions&) {
                std::vector<GroupTest> tests;
                if (plugin.kind == PluginInterface::Split) {
                    tests.push_back({"pin updates inside the pin table 1", 0,
                                     byInterface(plugin, nullptr, postedEventsInsideThePinTable)});
                }
                return tests;
            }};
}

}  // namespace kx::host::validate
