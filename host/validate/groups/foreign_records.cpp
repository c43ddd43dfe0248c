// The foreign records group: service calls name the calling instance's own record.
#include "host/validate/foreign_records.h"

#include "host/validate/groups/registry.h"

namespace kx::host::validate {

Group foreignRecordsGroup() {
    return {"foreign records",
            "two instances alive at once, driven in turn: every service call names the record "
            "of the instance being called, never the other's nor one the host never handed out",
            "the rounds (one, and one more per ten steps)",
            [](const PluginUnderTest& plugin, const ValidationOptions& options) {
                const int rounds = 1 + options.strictness / 10;
                std::vector<GroupTest> tests;
                tests.reserve(static_cast<std::size_t>(rounds));
                for (int round = 0; round < rounds; ++round) {
                    tests.push_back(
                        {"two instances in turn " + std::to_string(round + 1), round,
                         byInterface(plugin, singlePartForeignRecords, splitForeignRecords)});
                }
                return tests;
            }};
}

}  // namespace kx::host::validate
