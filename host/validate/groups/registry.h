#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/describe/plugin_description.h"
#include "host/validate/module_checks/module_identity.h"
#include "host/validate/session.h"

namespace kx::host::validate {

using TestBody = std::function<void(Session&)>;

// What the validator knows of the plug-in before its tests run: where it is, its interface,
// and module 0 as a child found it.
struct PluginUnderTest {
    std::string path;
    PluginInterface kind = PluginInterface::SinglePart;
    ModuleIdentity identity;
};

// One test of a group. Its seed comes from the run's seed, the group, the name and `index`.
struct GroupTest {
    std::string name;
    int index = 0;
    TestBody run;
};

// A group of tests, made in a file of its own: what it checks and what the strictness
// scales in it, for --list and the manual, and its tests for one plug-in at the options'
// strictness; none at all when the group does not apply to that plug-in.
struct Group {
    std::string name;
    std::string checks;
    std::string scales;
    std::function<std::vector<GroupTest>(const PluginUnderTest&, const ValidationOptions&)> tests;
};

using PluginTest = void (*)(Session&, const std::string&);

// A test body that runs `singlePart` or `split` on the plug-in, by its interface.
TestBody byInterface(const PluginUnderTest& plugin, PluginTest singlePart, PluginTest split);

// Every group, in the order they run. The list is made at one place, so that every group is
// linked into every program that validates, whatever kind of library it comes in.
const std::vector<Group>& groups();

// The group of that name, or null.
const Group* findGroup(const std::string& name);

Group loadingGroup();
Group descriptionGroup();
Group guardedRecordsGroup();
Group lifecycleGroup();
Group dispatcherFuzzGroup();
Group processingGroup();
Group eventsGroup();
Group foreignRecordsGroup();
Group timeInformationGroup();
Group specialFloatValuesGroup();
Group switchInvariantGroup();
Group sharedStateGroup();
Group editorWhileClosedGroup();
Group processBindingGroup();
Group postedEventsGroup();
Group editorEchoGroup();
Group misalignedStackGroup();
Group longRunsGroup();
Group realTimeSafetyGroup();
Group leaksGroup();

}  // namespace kx::host::validate
