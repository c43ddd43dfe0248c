// The foreign records group: service calls name the calling instance's own record.
#include "host/validate/foreign_records.h"

#include "host/validate/groups/registry.h"

namespace kx::host::validate {

Group foreignRecordsGroup() {
    return {"foreign records",
            "two instances alive at once, driven in turn: every service call names the record "
            "of the instance being called, never the other's nor one the host never handed out "
            "(single-part plug-ins; on split ones the guarded records test fails on a made-up "
            "record)",
            "the rounds (one, and one more per ten steps)",
            [](const PluginUnderTest& plugin, const ValidationOptions& options) {
                std::vector<GroupTest> tests;
                if (plugin.kind != PluginInterface::SinglePart) {
                    return tests;
                }
                for (int round = 0; round < 1 + options.strictness / 10; ++round) {
                    tests.push_back({"two instances in turn " + std::to_string(round + 1), round,
                                     byInterface(plugin, singlePartForeignRecords, nullptr)});
                }
                return tests;
            }};
}

}  // namespace kx::host::validate
