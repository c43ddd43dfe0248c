// The switch invariant: a module check, held only by the module that names itself the
// exclusive panel switch.
#include <limits>

#include "host/validate/groups/registry.h"
#include "host/validate/module_checks/switch_invariant.h"
#include "host/validate/split_rig.h"
#include "split/interface_codes.h"

namespace kx::host::validate {
namespace {

// Exactly one switch on is the panel switch's own promise, not the interface's: other split
// modules pair float inputs with boolean outputs for other ends (a row of level lights), so
// a module is held to it only when it names itself the switch and has the switch's layout.
constexpr const char* ExclusiveSwitchId = "Nivo PanelSwitch 6";

bool isTheExclusiveSwitch(const PluginUnderTest& plugin) {
    const ModuleIdentity& identity = plugin.identity;
    const std::vector<PinDatatype>& pins = identity.pinDatatypes;
    if (plugin.kind != PluginInterface::Split || identity.id != ExclusiveSwitchId) {
        return false;
    }
    if (pins.size() < 4 || pins.size() % 2 != 0) {
        return false;
    }
    for (std::size_t pin = 0; pin < pins.size(); pin += 2) {
        if (pins[pin] != PinDatatype::Float || pins[pin + 1] != PinDatatype::Boolean) {
            return false;
        }
    }
    return true;
}

void switchSequences(Session& session, const std::string& path) {
    SplitRig rig(session, path);
    rig.make();
    rig.openProcessor();
    rig.openEditor(false);
    const auto count = static_cast<int32_t>(rig.descriptors().size());
    static constexpr float Values[] = {0.0f,    1.0f, 0.5f,
                                       0.4999f, 0.3f, std::numeric_limits<float>::quiet_NaN()};
    for (int step = 0; step < 200 && !session.failed(); ++step) {
        const int64_t what = session.uniform(0, 9);
        if (what < 5) {
            const auto pin = static_cast<int32_t>(2 * session.uniform(0, count / 2 - 1));
            rig.userSets(pin, Values[session.uniform(0, 5)]);
        } else if (what < 7) {
            rig.notify(static_cast<int32_t>(session.uniform(-2, count + 2)));
        } else if (what < 8) {
            static constexpr WriteEcho Echoes[] = {WriteEcho::Off, WriteEcho::Every,
                                                   WriteEcho::OnChange};
            rig.editor().setWriteEcho(Echoes[session.uniform(0, 2)]);
        } else {
            // A patch restored: pin values of any kind, then a new editor that restores.
            for (int32_t pin = 0; pin < count; pin += 2) {
                rig.store().setFloat(pin, Values[session.uniform(0, 5)]);
                rig.store().setBool(pin + 1, session.chance(0.5));
            }
            rig.editorDispatch(EditorOpcode::Close, 0, 0, 0, 0.0f);
            rig.makeEditor();
            rig.openEditor(true);
        }
        std::string why;
        if (!exclusiveSelection(rig.store(), &why)) {
            session.fail("after step " + std::to_string(step + 1) + ": " + why);
        }
    }
    rig.close();
}

}  // namespace

Group switchInvariantGroup() {
    return {"switch invariant",
            "the panel switch only (module 0's id \"Nivo PanelSwitch 6\" and its pairs of a float "
            "input and a boolean output): random presses, restores and echoed notices; exactly "
            "one switch input holds 1.0 and its panel is on, every other pin is off",
            "the sequences (one per step)",
            [](const PluginUnderTest& plugin, const ValidationOptions& options) {
                std::vector<GroupTest> tests;
                if (!isTheExclusiveSwitch(plugin)) {
                    return tests;
                }
                for (int round = 0; round < options.strictness; ++round) {
                    tests.push_back({"sequence " + std::to_string(round + 1), round,
                                     [path = plugin.path](Session& session) {
                                         switchSequences(session, path);
                                     }});
                }
                return tests;
            }};
}

}  // namespace kx::host::validate
