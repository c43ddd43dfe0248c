// The leaks group: the heap in use after a thousand instances made and ended.
#include "host/validate/event_kinds.h"
#include "host/validate/groups/registry.h"
#include "host/validate/single_part_rig.h"
#include "host/validate/split_pair.h"
#include "host/validate/test_case.h"

namespace kx::host::validate {
namespace {

namespace singlePart {

void leaks(Session& session, const std::string& path) {
    SinglePartRig rig(session, path);
    measureLeaks(session, [&] {
        rig.make();
        rig.open();
        rig.sendDefaults();
        sendEveryKindOfEvent(rig);
        rig.process(0, 64);
        rig.close();
    });
}

}  // namespace singlePart

namespace split {

void leaks(Session& session, const std::string& path) {
    const SplitPlugin plugin(path);
    measureLeaks(session, [&] {
        SplitPair pair(session, plugin);
        pair.open();
        sendEveryKindOfEvent(pair);
        pair.close();
    });
}

}  // namespace split

}  // namespace

Group leaksGroup() {
    return {"leaks",
            "1000 instances made, sent every kind of event their pins accept, used and ended after "
            "a warm-up: the heap in use grows by less "
            "than a byte per instance",
            "nothing", [](const PluginUnderTest& plugin, const ValidationOptions&) {
                return std::vector<GroupTest>{
                    {"1000 instances", 0, byInterface(plugin, singlePart::leaks, split::leaks)}};
            }};
}

}  // namespace kx::host::validate
