// The special float values group: NaN, infinities, subnormals and huge values on float inputs.
#include <bit>
#include <limits>

#include "host/validate/groups/registry.h"
#include "host/validate/single_part_rig.h"

namespace kx::host::validate {
namespace {

namespace singlePart {

// Every float input takes each special float in turn, then an ordinary value again: the
// outputs, judged as always, are the verdict.
void specialFloats(Session& session, const std::string& path) {
    SinglePartRig rig(session, path);
    rig.make();
    rig.setSampleRate(48000.0f);
    rig.setBlockSize(256);
    rig.open();
    rig.sendDefaults();
    static constexpr float Specials[] = {std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::denorm_min(),
                                         -std::numeric_limits<float>::denorm_min(),
                                         1e30f,
                                         -1e30f,
                                         std::numeric_limits<float>::max()};
    for (const int32_t pin : rig.inputs()) {
        if (!rig.isFloatInput(pin)) {
            continue;
        }
        for (const float special : Specials) {
            session.bad(BadInput::Float);
            rig.setNote(", after pin " + std::to_string(pin) + " took " + describeFloat(special));
            rig.sendEvent(ModuleEvent{rig.instance().sampleClock(), 0, 1,
                                      std::bit_cast<int32_t>(special), pin, nullptr});
            for (int block = 0; block < 4 && !session.failed(); ++block) {
                rig.process(0, 256);
            }
            const int32_t value = rig.ordinaryValue(pin);
            rig.setNote(", after pin " + std::to_string(pin) + " took " + describeFloat(special) +
                        ", then " + describeFloat(std::bit_cast<float>(value)));
            rig.sendEvent(ModuleEvent{rig.instance().sampleClock(), 0, 1, value, pin, nullptr});
            for (int block = 0; block < 4 && !session.failed(); ++block) {
                rig.process(0, 256);
            }
        }
    }
    rig.setNote("");
    rig.close();
}

}  // namespace singlePart

}  // namespace

Group specialFloatValuesGroup() {
    return {"special float values",
            "every float input takes NaN, infinities, subnormals and huge values in turn, then "
            "an ordinary value; the outputs are judged as always (single-part plug-ins)",
            "nothing", [](const PluginUnderTest& plugin, const ValidationOptions&) {
                std::vector<GroupTest> tests;
                if (plugin.kind == PluginInterface::SinglePart) {
                    tests.push_back({"every float input 1", 0,
                                     byInterface(plugin, singlePart::specialFloats, nullptr)});
                }
                return tests;
            }};
}

}  // namespace kx::host::validate
