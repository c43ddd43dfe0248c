// The table of caught faults that both systems share (caught_faults.table): each module of
// tests/modules broken on purpose is caught by its groups alone, saying what the table says,
// and each sound one passes, at strictness 10. The Windows check under Wine reads the same
// table for kxhost.exe.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "host/probe/system_call_watch.h"
#include "host/validate/validator.h"
#include "tests/support/sanitized_build.h"
#include "tests/validate/report_reading.h"

namespace kx::test {
namespace {

using host::validate::ValidationReport;
using testing::HasSubstr;

struct TableRow {
    std::string module;
    std::string systems;
    std::string groups;
    std::string verdict;
};

void PrintTo(const TableRow& row, std::ostream* out) { *out << row.module; }

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, from)) {
        parts.push_back(trimmed(text.substr(from, at - from)));
        from = at + separator.size();
    }
    parts.push_back(trimmed(text.substr(from)));
    return parts;
}

// The rows with a Linux build; a line that is not a row of five columns fails the test that
// reads it.
std::vector<TableRow> linuxRows() {
    std::vector<TableRow> rows;
    std::ifstream table(KX_CAUGHT_FAULTS_TABLE);
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::vector<std::string> columns = split(line, "|");
        if (columns.size() != 5) {
            rows.push_back({"malformed: " + line, "both", "", ""});
        } else if (columns[1] != "windows") {
            rows.push_back({columns[0], columns[1], columns[2], columns[3]});
        }
    }
    return rows;
}

// Each of the row's parts of the verdict, joined by " && ", is in the verdict.
void expectParts(const std::string& verdict, const std::string& parts) {
    for (const std::string& part : split(parts, "&&")) {
        EXPECT_THAT(verdict, HasSubstr(part));
    }
}

class CaughtFaults : public testing::TestWithParam<TableRow> {};

TEST_P(CaughtFaults, ByTheSameGroupsOnEverySystem) {
    const TableRow& row = GetParam();
    ASSERT_FALSE(row.groups.empty()) << row.module;
    if (SanitizedBuild && row.systems.ends_with(", unsanitized")) {
        GTEST_SKIP() << "the address sanitizer reports the fault before any test runs";
    }
    if (row.systems.ends_with(", kernel") && !host::realtime::systemCallsWatchable()) {
        GTEST_SKIP() << "this program cannot watch system calls";
    }
    const std::string path = std::string(KX_TEST_MODULES_DIR "/") + row.module +
                             (row.module.ends_with(".kxm") ? "" : ".so");
    host::validate::ValidationOptions options;
    options.strictness = 10;
    options.seed = 7;
    const ValidationReport report = host::validate::validate(path, options);
    const std::vector<std::string> failed = failedGroups(report);
    if (row.groups == "passes") {
        EXPECT_TRUE(failed.empty()) << testing::PrintToString(failed);
        return;
    }
    if (row.groups == "audio") {
        EXPECT_THAT(failed, testing::IsSupersetOf({"processing", "lifecycle"}));
        EXPECT_THAT(failed, testing::Not(testing::Contains("description")));
        expectParts(verdictIn(report, "processing"), row.verdict);
        return;
    }
    const std::vector<std::string> groups = split(row.groups, "+");
    // Under the sanitizers a kept record's read is seen in other groups too, in the host's
    // own copy of it.
    if (SanitizedBuild) {
        EXPECT_THAT(failed, testing::Contains(groups.front()));
    } else {
        EXPECT_EQ(failed, groups);
    }
    expectParts(verdictIn(report, groups.front()), row.verdict);
}

INSTANTIATE_TEST_SUITE_P(BrokenModules, CaughtFaults, testing::ValuesIn(linuxRows()),
                         [](const testing::TestParamInfo<TableRow>& row) {
                             std::string name;
                             for (const char letter : row.param.module) {
                                 name += std::isalnum(static_cast<unsigned char>(letter)) != 0
                                             ? letter
                                             : '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace kx::test
