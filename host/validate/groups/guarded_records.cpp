// The guarded records group: every record the host hands over ends where readable memory ends.
#include "common/module_properties.h"
#include "host/run/unheld_calls.h"
#include "host/validate/foreign_records.h"
#include "host/validate/groups/registry.h"
#include "host/validate/single_part_rig.h"
#include "host/validate/split_rig.h"
#include "single_part/interface_codes.h"

namespace kx::host::validate {
namespace {

namespace singlePart {

// Drives an open instance for `blocks` blocks with the transport playing and pin changes:
// every record the host hands over ends where readable memory ends. After each event the
// host asks whether events wait, so that a dispatcher call, not only a block, follows one.
void guardedRecords(Session& session, const std::string& path) {
    SinglePartRig rig(session, path);
    rig.make(Guarding::HandedAndLent);
    ModuleProperties properties{};
    session.call("dispatch 9", "dispatch(9, module properties)",
                 [&] { return rig.instance().moduleProperties(properties); });
    rig.open();
    rig.sendDefaults();
    rig.instance().transport().start();
    for (int block = 0; block < 50 * session.strictness() && !session.failed(); ++block) {
        if (block % 5 == 0 && !rig.inputs().empty()) {
            const int32_t pin = rig.inputs()[static_cast<std::size_t>(
                session.uniform(0, static_cast<int64_t>(rig.inputs().size()) - 1))];
            rig.sendEvent(ModuleEvent{rig.instance().sampleClock() + 7, 0, 1,
                                      rig.ordinaryValue(pin), pin, nullptr});
            rig.dispatch(ModuleOpcode::QueueEmpty, 0, 0, 0, 0.0f);
        }
        if (block % 40 == 20) {
            rig.instance().transport().jump(static_cast<double>(session.uniform(0, 1000)) / 7.0);
        }
        rig.process(0, static_cast<int32_t>(session.uniform(1, 512)));
    }
    rig.close();
}

}  // namespace singlePart

namespace split {

void guardedRecords(Session& session, const std::string& path) {
    SplitRig rig(session, path);
    rig.make(Guarding::HandedAndLent);
    // Calls made while the objects were being made are the editor-while-closed group's.
    UnheldCalls::reset();
    rig.openProcessor();
    rig.openEditor(true);
    const auto count = static_cast<int32_t>(rig.descriptors().size());
    for (int step = 0; step < 50 * session.strictness() && !session.failed(); ++step) {
        sendSomeEvent(session, rig);
        rig.userSets(static_cast<int32_t>(session.uniform(0, count - 1)), 1.0f);
        rig.process(64);
    }
    rig.close();
    failOnUnheldCalls(session, "in events, pin changes and blocks");
}

}  // namespace split

}  // namespace

Group guardedRecordsGroup() {
    return {"guarded records",
            "an open instance driven with events and pin changes while every record the host "
            "hands over (time information, events, descriptors, properties, texts) ends where "
            "readable memory ends and is unreadable once its call returns: a read past one, "
            "or of one kept, faults",
            "the blocks driven (50 per step)",
            [](const PluginUnderTest& plugin, const ValidationOptions&) {
                const bool singlePart = plugin.kind == PluginInterface::SinglePart;
                return std::vector<GroupTest>{
                    {singlePart ? "time information, events, descriptors"
                                : "events, descriptors, texts",
                     0, byInterface(plugin, singlePart::guardedRecords, split::guardedRecords)}};
            }};
}

}  // namespace kx::host::validate
