#include "host/validate/module_checks/module_identity.h"

#include <algorithm>
#include <cstring>

#include "common/module_properties.h"
#include "host/validate/child_run.h"
#include "host/validate/single_part_rig.h"
#include "host/validate/split_rig.h"
#include "host/validate/test_case.h"
#include "single_part/interface_codes.h"

namespace kx::host::validate {
namespace {

void keep(ChildTally& tally, const std::string& id, const std::vector<PinDescriptor>& pins) {
    static_cast<void>(std::snprintf(tally.moduleId, ModuleIdSize, "%s", id.c_str()));
    tally.pinCount = static_cast<int32_t>(std::min(pins.size(), IdentityPins));
    for (int32_t pin = 0; pin < tally.pinCount; ++pin) {
        tally.pinDatatypes[pin] =
            static_cast<int32_t>(pins[static_cast<std::size_t>(pin)].datatype);
    }
}

}  // namespace

void askIdentity(ChildTally& tally, const std::string& path, PluginInterface kind) {
    Session session(tally, 0, 1);
    if (kind == PluginInterface::Split) {
        SplitRig rig(session, path);
        rig.make();
        keep(tally, rig.moduleId(), rig.descriptors());
        rig.close();
        return;
    }
    SinglePartRig rig(session, path);
    rig.make();
    ModuleProperties properties{};
    rig.dispatch(ModuleOpcode::GetModuleProperties, 0, 0, reinterpret_cast<intptr_t>(&properties),
                 0.0f);
    keep(tally, validText(properties.id) && properties.id != nullptr ? properties.id : "",
         rig.pins());
    rig.close();
}

ModuleIdentity findIdentity(const std::string& path, PluginInterface kind, bool inProcess,
                            std::chrono::milliseconds timeLimit) {
    const auto body = [&](ChildTally& tally) { askIdentity(tally, path, kind); };
    const ChildTask task{ChildTask::Work::Identity, path, kind, {}, "", "", 0, 1};
    const ChildOutcome outcome =
        inProcess ? runHere(body)
                  : runInChild(body, timeLimit, std::chrono::steady_clock::time_point::max(), task);
    ModuleIdentity identity;
    if (outcome.end != ChildOutcome::End::Exited || outcome.status != 0 ||
        outcome.tally.failures > 0) {
        return identity;
    }
    const ChildTally& tally = outcome.tally;
    identity.id.assign(tally.moduleId, strnlen(tally.moduleId, ModuleIdSize));
    for (int32_t pin = 0; pin < tally.pinCount; ++pin) {
        identity.pinDatatypes.push_back(static_cast<PinDatatype>(tally.pinDatatypes[pin]));
    }
    return identity;
}

}  // namespace kx::host::validate
