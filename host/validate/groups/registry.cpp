#include "host/validate/groups/registry.h"

#include <algorithm>

namespace kx::host::validate {

TestBody byInterface(const PluginUnderTest& plugin, PluginTest singlePart, PluginTest split) {
    const PluginTest test = plugin.kind == PluginInterface::SinglePart ? singlePart : split;
    return [test, path = plugin.path](Session& session) { test(session, path); };
}

const std::vector<Group>& groups() {
    static const std::vector<Group> all = {
        loadingGroup(),
        descriptionGroup(),
        guardedRecordsGroup(),
        lifecycleGroup(),
        dispatcherFuzzGroup(),
        processingGroup(),
        eventsGroup(),
        foreignRecordsGroup(),
        timeInformationGroup(),
        specialFloatValuesGroup(),
        switchInvariantGroup(),
        sharedStateGroup(),
        editorWhileClosedGroup(),
        processBindingGroup(),
        postedEventsGroup(),
        editorEchoGroup(),
        misalignedStackGroup(),
        longRunsGroup(),
        realTimeSafetyGroup(),
        leaksGroup(),
    };
    return all;
}

const Group* findGroup(const std::string& name) {
    const auto& all = groups();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const Group& group) { return group.name == name; });
    return found == all.end() ? nullptr : &*found;
}

}  // namespace kx::host::validate
