// The editor while closed group.
#include "host/validate/groups/registry.h"
#include "host/validate/split_checks.h"

namespace kx::host::validate {

Group editorWhileClosedGroup() {
    return {"editor while closed",
            "the editor object writes its pins only between its open and its close: not while "
            "makeModule makes it, not before it is opened, not after it is closed (split plug-ins)",
            "nothing", [](const PluginUnderTest& plugin, const ValidationOptions&) {
                std::vector<GroupTest> tests;
                if (plugin.kind == PluginInterface::Split) {
                    tests.push_back({"writes before open and after close 1", 0,
                                     byInterface(plugin, nullptr, editorWritesOnlyWhileOpen)});
                }
                return tests;
            }};
}

}  // namespace kx::host::validate
