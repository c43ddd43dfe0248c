// The events group: a single-part instance's events, stamped and aimed oddly.
#include <limits>

#include "host/validate/groups/registry.h"
#include "host/validate/single_part_rig.h"

namespace kx::host::validate {
namespace {

constexpr int32_t Least = std::numeric_limits<int32_t>::min();
constexpr int32_t Most = std::numeric_limits<int32_t>::max();

namespace singlePart {

void events(Session& session, const std::string& path) {
    SinglePartRig rig(session, path);
    rig.make();
    rig.open();
    rig.sendDefaults();
    const auto pinCount = static_cast<int32_t>(rig.pins().size());
    static constexpr int32_t OddValues[] = {0, -1, 5, 7, 32767, -32768, 65540, Least, Most};
    for (int block = 0; block < 100 && !session.failed(); ++block) {
        const uint32_t clock = rig.instance().sampleClock();
        const auto count = static_cast<int32_t>(session.uniform(1, 512));
        const int64_t eventCount = session.uniform(0, 64);
        for (int64_t index = 0; index < eventCount; ++index) {
            ModuleEvent event{
                clock + static_cast<uint32_t>(session.uniform(0, count - 1)), 0, 1, 0, 0, nullptr};
            const int64_t stamp = session.uniform(0, 9);
            if (stamp == 0) {
                event.time = clock - static_cast<uint32_t>(session.uniform(1, 100000));
                session.bad(BadInput::EventStamp);
            } else if (stamp == 1) {
                event.time = clock + static_cast<uint32_t>(count + session.uniform(0, 5000));
            } else if (stamp == 2) {
                event.time = clock;  // equal stamps
            }
            int32_t pin = rig.inputs().empty()
                              ? 0
                              : rig.inputs()[static_cast<std::size_t>(session.uniform(
                                    0, static_cast<int64_t>(rig.inputs().size()) - 1))];
            if (session.chance(0.1)) {
                static constexpr int32_t OddPins[] = {-1, 1000, Least, Most};
                pin = session.chance(0.5) ? pinCount : OddPins[session.uniform(0, 3)];
                session.bad(BadInput::PinIndex);
            }
            event.target = pin;
            const auto& choices = rig.choicesOf(pin);
            if ((!choices.empty() && session.chance(0.8)) || rig.isFloatInput(pin)) {
                event.b = rig.ordinaryValue(pin);
            } else {
                event.b = OddValues[session.uniform(0, 8)];
                session.bad(BadInput::ChoiceValue);
            }
            if (session.chance(0.1)) {
                event.type = static_cast<int32_t>(session.uniform(1, 5));
                session.bad(BadInput::EventType);
            }
            event.a = static_cast<int32_t>(session.uniform(0, 2));
            rig.sendEvent(event);
        }
        rig.process(static_cast<int32_t>(session.uniform(0, 64)), count);
    }
    rig.close();
}

}  // namespace singlePart

}  // namespace

Group eventsGroup() {
    return {"events",
            "up to 64 events a block for 100 blocks: stamps behind the clock, past the block and "
            "equal, odd pins, types and choice values (single-part plug-ins)",
            "the rounds (one per step)",
            [](const PluginUnderTest& plugin, const ValidationOptions& options) {
                std::vector<GroupTest> tests;
                if (plugin.kind != PluginInterface::SinglePart) {
                    return tests;
                }
                for (int round = 0; round < options.strictness; ++round) {
                    tests.push_back({"round " + std::to_string(round + 1), round,
                                     byInterface(plugin, singlePart::events, nullptr)});
                }
                return tests;
            }};
}

}  // namespace kx::host::validate
