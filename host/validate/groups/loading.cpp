// The loading group: the export list, and a hundred loads, uses and unloads.
#include <algorithm>

#include "host/describe/library_exports.h"
#include "host/validate/groups/registry.h"
#include "host/validate/single_part_rig.h"
#include "host/validate/split_rig.h"

namespace kx::host::validate {
namespace {}  // namespace

Group loadingGroup() {
    return {"loading",
            "the library exports exactly its interface's entries, and loads, makes an instance, "
            "runs it and unloads 100 times",
            "nothing", [](const PluginUnderTest& plugin, const ValidationOptions&) {
                const bool singlePart = plugin.kind == PluginInterface::SinglePart;
                std::vector<std::string> exports =
                    singlePart ? std::vector<std::string>{"main"}
                               : std::vector<std::string>{"getModuleProperties", "makeModule"};
                std::sort(exports.begin(), exports.end());
                const std::string& path = plugin.path;
                TestBody cycle = [path, singlePart](Session& session) {
                    if (singlePart) {
                        SinglePartRig rig(session, path);
                        normalLife(session, rig, 2);
                    } else {
                        SplitRig rig(session, path);
                        normalLife(session, rig, 2);
                    }
                };
                return std::vector<GroupTest>{
                    {"exports", 0,
                     [path, exports](Session& session) {
                         const std::vector<std::string> names = libraryExports(path);
                         if (names != exports) {
                             std::string found;
                             for (const std::string& name : names) {
                                 found += (found.empty() ? "" : ", ") + name;
                             }
                             session.fail("exports " + found);
                         }
                     }},
                    {"load, use and unload 100 times", 1, [cycle](Session& session) {
                         for (int round = 0; round < 100 && !session.failed(); ++round) {
                             cycle(session);
                         }
                     }}};
            }};
}

}  // namespace kx::host::validate
