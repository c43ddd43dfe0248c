// The manuals' tables of groups against the registry: a group added, renamed or moved
// without its line in both manuals fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/validate/groups/registry.h"

namespace kx::test {
namespace {

// The first cell of every row of the table whose header row starts "| group |".
std::vector<std::string> documentedGroups(const std::string& path) {
    std::ifstream manual(path);
    EXPECT_TRUE(manual) << path;
    std::vector<std::string> names;
    bool inTable = false;
    for (std::string line; std::getline(manual, line);) {
        if (line.rfind("| group |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable || line.rfind("| ---", 0) == 0) {
            continue;
        }
        if (line.rfind("| ", 0) != 0) {
            break;
        }
        names.push_back(line.substr(2, line.find(" |", 2) - 2));
    }
    return names;
}

TEST(DocumentedGroups, BothManualsListEveryGroupInTheOrderTheyRun) {
    std::vector<std::string> registered;
    for (const host::validate::Group& group : host::validate::groups()) {
        registered.push_back(group.name);
    }
    for (const char* manual : {"modules.md", "kxhost.md"}) {
        EXPECT_EQ(documentedGroups(std::string(KX_DOCS_DIR) + "/" + manual), registered) << manual;
    }
}

}  // namespace
}  // namespace kx::test
