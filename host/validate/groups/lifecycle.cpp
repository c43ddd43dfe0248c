// The lifecycle group: the normal sequence of a host, and calls in odd orders.
#include "host/validate/groups/registry.h"
#include "host/validate/single_part_rig.h"
#include "host/validate/split_rig.h"
#include "single_part/interface_codes.h"
#include "split/interface_codes.h"

namespace kx::host::validate {
namespace {

namespace singlePart {

void oddOrder(Session& session, const std::string& path, int which) {
    SinglePartRig rig(session, path);
    rig.make();
    session.bad(BadInput::CallOrder);
    const int32_t pin = rig.inputs().empty() ? 0 : rig.inputs().front();
    switch (which) {
    case 0:  // process calls before open
        for (int block = 0; block < 4; ++block) {
            rig.process(0, 64);
        }
        rig.open();
        break;
    case 1:  // events and pin changes before open
        rig.sendEvent(ModuleEvent{0, 0, 1, rig.ordinaryValue(pin), pin, nullptr});
        rig.sendEvent(ModuleEvent{5, 2, 3, 4, 0, nullptr});
        rig.open();
        break;
    case 2:  // open twice
        rig.open();
        rig.process(0, 64);
        rig.open();
        break;
    case 3:  // clock resync and queue question before open, close without open
        rig.dispatch(ModuleOpcode::ResyncClock, 0, 0, 0, 0.0f);
        rig.dispatch(ModuleOpcode::QueueEmpty, 0, 0, 0, 0.0f);
        rig.close();
        return;
    default:
        break;
    }
    rig.sendDefaults();
    for (int block = 0; block < 20; ++block) {
        rig.process(0, 128);
    }
    rig.close();
}

}  // namespace singlePart

namespace split {

void oddOrder(Session& session, const std::string& path, int which) {
    SplitRig rig(session, path);
    rig.make();
    session.bad(BadInput::CallOrder);
    switch (which) {
    case 0:  // process and events before open
        rig.process(64);
        sendSomeEvent(session, rig);
        rig.openProcessor();
        break;
    case 1:  // notices before the editor opens
        rig.notify(0);
        rig.notify(3);
        rig.openProcessor();
        break;
    case 2:  // both opened twice
        rig.openProcessor();
        rig.openProcessor();
        rig.openEditor(false);
        break;
    default:  // closed without open
        rig.close();
        return;
    }
    rig.openEditor(true);
    for (int block = 0; block < 10; ++block) {
        rig.process(128);
    }
    rig.close();
}

}  // namespace split

}  // namespace

Group lifecycleGroup() {
    return {"lifecycle",
            "three normal lives of an instance in a row; then calls in odd orders: process and "
            "events before open, notices before open, open twice, close without open",
            "the normal sequences of a single-part plug-in (one more every two steps)",
            [](const PluginUnderTest& plugin, const ValidationOptions& options) {
                const std::string& path = plugin.path;
                std::vector<GroupTest> tests;
                if (plugin.kind == PluginInterface::SinglePart) {
                    for (int round = 0; round < 1 + options.strictness / 2; ++round) {
                        tests.push_back({"normal sequence " + std::to_string(round + 1), round,
                                         [path](Session& session) {
                                             SinglePartRig rig(session, path);
                                             for (int life = 0; life < 3; ++life) {
                                                 normalLife(session, rig, 10);
                                             }
                                         }});
                    }
                    static constexpr const char* OddOrders[] = {"process before open",
                                                                "events before open", "open twice",
                                                                "close without open"};
                    for (int which = 0; which < 4; ++which) {
                        tests.push_back({OddOrders[which], which, [path, which](Session& session) {
                                             singlePart::oddOrder(session, path, which);
                                         }});
                    }
                } else {
                    tests.push_back({"normal sequence 1", 0, [path](Session& session) {
                                         SplitRig rig(session, path);
                                         for (int life = 0; life < 3; ++life) {
                                             normalLife(session, rig, 10);
                                         }
                                     }});
                    static constexpr const char* OddOrders[] = {"process and events before open",
                                                                "notices before open", "open twice",
                                                                "close without open"};
                    for (int which = 0; which < 4; ++which) {
                        tests.push_back({OddOrders[which], which, [path, which](Session& session) {
                                             split::oddOrder(session, path, which);
                                         }});
                    }
                }
                return tests;
            }};
}

}  // namespace kx::host::validate
