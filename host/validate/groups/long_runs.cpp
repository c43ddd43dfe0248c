// The long runs group: seconds of one signal, so that faults that take time to show do.
#include "host/validate/long_runs.h"

#include "host/validate/groups/registry.h"

namespace kx::host::validate {

Group longRunsGroup() {
    return {"long runs",
            "1 s of noise, then " + std::to_string(LongRunSeconds) +
                " s of silence, of DC and of noise at 48 kHz in blocks of 4096, every block "
                "checked: a fault that shows only after seconds (a state decaying into "
                "subnormals, a counter that overflows) fails",
            "nothing", [](const PluginUnderTest& plugin, const ValidationOptions&) {
                const bool singlePart = plugin.kind == PluginInterface::SinglePart;
                std::vector<GroupTest> tests;
                for (const auto& [signal, name] : LongRunSignals) {
                    tests.push_back(
                        {std::string(name) + ", " + std::to_string(LongRunSeconds) + " s at 48 kHz",
                         0, [path = plugin.path, singlePart, fed = signal](Session& session) {
                             if (singlePart) {
                                 singlePartLongRun(session, path, fed);
                             } else {
                                 splitLongRun(session, path, fed);
                             }
                         }});
                }
                return tests;
            }};
}

}  // namespace kx::host::validate
