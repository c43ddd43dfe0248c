// What the validator tests read from a report: the groups that failed and their verdicts.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "host/validate/validator.h"

namespace kx::test {

// The groups with a failed test, in the order of the report.
inline std::vector<std::string> failedGroups(const host::validate::ValidationReport& report) {
    std::vector<std::string> groups;
    for (const auto& test : report.tests) {
        if (!test.passed && std::find(groups.begin(), groups.end(), test.group) == groups.end()) {
            groups.push_back(test.group);
        }
    }
    return groups;
}

// The verdict of the group's first failed test; empty when it has none.
inline std::string verdictIn(const host::validate::ValidationReport& report,
                             const std::string& group) {
    for (const auto& test : report.tests) {
        if (test.group == group && !test.passed) {
            return test.verdict;
        }
    }
    return "";
}

}  // namespace kx::test
