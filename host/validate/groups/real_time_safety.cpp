// The real-time safety group: no allocation, lock or sleep on the audio path.
#include "host/probe/import_watch.h"
#include "host/probe/realtime_watch.h"
#include "host/probe/system_call_watch.h"
#include "host/validate/groups/registry.h"
#include "host/validate/process_budget.h"
#include "host/validate/single_part_rig.h"
#include "host/validate/split_rig.h"
#include "host/validate/test_case.h"

namespace kx::host::validate {
namespace {

namespace singlePart {

void realtimeSafety(Session& session, const std::string& path) {
    // Watched from before the module's first entry, so that a function it looks up while it
    // makes its instance is watched too.
    SinglePartRig rig(session, path);
    if (!realtime::watchImportsOf(path)) {
        session.fail(realtime::unwatchedReason());
        return;
    }
    rig.make();
    rig.setSampleRate(BudgetSampleRate);
    // A host that restores a patch sends its pin values before open.
    for (const int32_t pin : rig.inputs()) {
        rig.sendEvent(ModuleEvent{0, 0, 1, rig.ordinaryValue(pin), pin, nullptr});
    }
    // A system call filter stays for the life of its process: only a disposable child has one.
    if (session.disposableProcess()) {
        realtime::watchSystemCalls();
    }
    realtime::reset();
    rig.open();
    rig.sendDefaults();
    Transport& transport = rig.instance().transport();
    for (int block = 0; block < 200 * session.strictness(); ++block) {
        if (block % 10 == 0 && !rig.inputs().empty()) {
            const int32_t pin = rig.inputs().front();
            rig.sendEvent(ModuleEvent{rig.instance().sampleClock() + 13, 0, 1,
                                      rig.ordinaryValue(pin), pin, nullptr});
        }
        if (block % 10 == 5 && !rig.inputs().empty()) {
            // A burst: many events, out of order, some behind the clock or past the block.
            const uint32_t clock = rig.instance().sampleClock();
            for (int64_t event = session.uniform(1, 300); event > 0; --event) {
                const auto offset = static_cast<uint32_t>(session.uniform(-50, 20000));
                const auto target = static_cast<int32_t>(session.uniform(-1, 5));
                rig.sendEvent(ModuleEvent{clock + offset,
                                          static_cast<int32_t>(session.uniform(0, 4)), 1,
                                          rig.ordinaryValue(target), target, nullptr});
            }
        }
        if (block % 50 == 25) {
            transport.start();
            transport.jump(static_cast<double>(block) / 3.0);
        } else if (block % 100 == 0) {
            transport.stop();
            transport.setTempo(static_cast<double>(60 + block % 140));
        }
        rig.process(0, static_cast<int32_t>(session.uniform(1, 512)));
    }
    failOnAudioPathCalls(session, {realtime::AudioEntry::Process});
    checkProcessBudget(session, rig.instance(), [&](int32_t count) { rig.process(0, count); });
    rig.close();
}

}  // namespace singlePart

namespace split {

void realtimeSafety(Session& session, const std::string& path) {
    SplitRig rig(session, path);
    if (!realtime::watchImportsOf(path)) {
        session.fail(realtime::unwatchedReason());
        return;
    }
    rig.make();
    rig.processingDispatch(ProcessOpcode::SetSampleRate, 0, 0, 0, BudgetSampleRate);
    rig.openProcessor();
    rig.openEditor(false);
    // A system call filter stays for the life of its process: only a disposable child has one.
    if (session.disposableProcess()) {
        realtime::watchSystemCalls();
    }
    realtime::reset();
    for (int block = 0; block < 200 * session.strictness(); ++block) {
        sendSomeEvent(session, rig);
        rig.process(static_cast<int32_t>(session.uniform(1, 512)));
    }
    failOnAudioPathCalls(session,
                         {realtime::AudioEntry::Process, realtime::AudioEntry::EventDelivery});
    checkProcessBudget(session, rig.processor(), [&](int32_t count) { rig.process(count); });
    rig.close();
}

}  // namespace split

}  // namespace

Group realTimeSafetyGroup() {
    return {
        "real-time safety",
        "process calls and event deliveries, with bursts of events and transport changes, "
        "make no allocation, lock or sleep; tries that cannot block are allowed and shown",
        "the blocks driven (200 per step)",
        [](const PluginUnderTest& plugin, const ValidationOptions&) {
            const bool singlePart = plugin.kind == PluginInterface::SinglePart;
            return std::vector<GroupTest>{
                {singlePart ? "process calls with events" : "process calls and event deliveries", 0,
                 byInterface(plugin, singlePart::realtimeSafety, split::realtimeSafety)}};
        }};
}

}  // namespace kx::host::validate
