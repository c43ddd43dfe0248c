// The description group: every pin index asked twice, the second walk, the module's properties.
#include <limits>

#include "host/validate/groups/registry.h"
#include "host/validate/single_part_rig.h"
#include "host/validate/split_rig.h"
#include "host/validate/test_case.h"
#include "single_part/interface_codes.h"
#include "split/interface_codes.h"

namespace kx::host::validate {
namespace {

namespace singlePart {

void describeEveryIndex(Session& session, const std::string& path) {
    SinglePartRig rig(session, path);
    rig.make();
    const auto askPin = [&](int32_t index, void* record) {
        return rig.dispatch(ModuleOpcode::GetPinDescriptor, index, 0,
                            reinterpret_cast<intptr_t>(record), 0.0f);
    };
    LentRecords lent;
    checkSecondWalk(session, lent, static_cast<int32_t>(rig.pins().size()), askPin);
    checkPinDescriptors(session, lent, static_cast<int32_t>(rig.pins().size()), askPin);
    checkModuleProperties(session, lent, [&](void* record) {
        return rig.dispatch(ModuleOpcode::GetModuleProperties, 0, 0,
                            reinterpret_cast<intptr_t>(record), 0.0f);
    });
    rig.close();
}

}  // namespace singlePart

namespace split {

void describeEveryIndex(Session& session, const std::string& path) {
    SplitRig rig(session, path);
    rig.make();
    const auto askPin = [&](int32_t index, void* record) {
        return rig.processingDispatch(ProcessOpcode::GetPinDescriptor, index, 0,
                                      reinterpret_cast<intptr_t>(record), 0.0f);
    };
    LentRecords lent;
    checkSecondWalk(session, lent, static_cast<int32_t>(rig.descriptors().size()), askPin);
    checkPinDescriptors(session, lent, static_cast<int32_t>(rig.descriptors().size()), askPin);
    for (const int32_t module : {0, 1, -1, std::numeric_limits<int32_t>::max()}) {
        checkModuleProperties(session, lent, [&](void* record) {
            return session.call("getModuleProperties",
                                "getModuleProperties(" + std::to_string(module) + ")", [&] {
                                    return rig.plugin().getModuleProperties(
                                        module, static_cast<ModuleProperties*>(record));
                                });
        });
    }
    rig.close();
}

}  // namespace split

}  // namespace

Group descriptionGroup() {
    return {"description",
            "every pin index, out-of-range and random ones too, asked twice at the edge of "
            "readable memory: a pin answers 1 with valid texts, the same both times; any other "
            "index answers 0 and leaves the record; texts run on into no other; a second walk "
            "finds as many pins; the module's properties; each record lent unreadable once read",
            "the rounds (one per step) and the random indexes (16 per step)",
            [](const PluginUnderTest& plugin, const ValidationOptions& options) {
                std::vector<GroupTest> tests;
                tests.reserve(static_cast<std::size_t>(options.strictness));
                for (int round = 0; round < options.strictness; ++round) {
                    tests.push_back({"every index, round " + std::to_string(round + 1), round,
                                     byInterface(plugin, singlePart::describeEveryIndex,
                                                 split::describeEveryIndex)});
                }
                return tests;
            }};
}

}  // namespace kx::host::validate
