// The editor echo group.
#include "host/validate/groups/registry.h"
#include "host/validate/split_checks.h"

namespace kx::host::validate {

Group editorEchoGroup() {
    return {"editor echo",
            "the host echoes the editor's writes as notices nested up to 8 levels (every write, "
            "then only writes that change a pin): a sound editor falls quiet, one that writes "
            "again at every echo is reported (split plug-ins)",
            "nothing", [](const PluginUnderTest& plugin, const ValidationOptions&) {
                std::vector<GroupTest> tests;
                if (plugin.kind == PluginInterface::Split) {
                    tests.push_back({"echoes nested up to the host's limit 1", 0,
                                     byInterface(plugin, nullptr, editorEchoFallsQuiet)});
                }
                return tests;
            }};
}

}  // namespace kx::host::validate
