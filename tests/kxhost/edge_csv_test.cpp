// The edge CSV writes every number in full, however large: no line is cut or overruns.
#include "tools/kxhost/edge_csv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/kxhost/tool_process.h"

namespace kx::test {
namespace {

TEST(EdgeCsv, NumbersOfAnySizeAreWrittenInFull) {
    const std::string path = freshFolder("csv") + "/edges.csv";
    {
        tool::OutputLedger ledger(ownProcessId());
        tool::StagedFile file(ledger, path);
        tool::EdgeCsvWriter csv(file);
        csv.write({44100, true, 0.0, 0.0, false});
        csv.write({9000000000000LL, false, 1e300, -0.125, true});
        csv.close();
        ASSERT_EQ(ledger.commit(), std::nullopt);
    }
    std::ifstream file(path);
    std::string header;
    std::string first;
    std::string second;
    std::getline(file, header);
    std::getline(file, first);
    std::getline(file, second);
    EXPECT_EQ(header, "sample,edge,host_beat,phase_error");
    EXPECT_EQ(first, "44100,rising,0.000000000,");
    // 1e300 has 301 digits before the point; the double nearest it is written exactly.
    std::ostringstream expected;
    expected << "9000000000000,falling," << std::fixed;
    expected.precision(9);
    expected << 1e300 << ",-0.125000000";
    EXPECT_EQ(second, expected.str());
    EXPECT_EQ(second.find(",-0.125000000"), second.size() - 13);
    EXPECT_EQ(second.find('.') - second.find("falling,") - 8, 301u);
    file.close();  // Windows removes no open file
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

}  // namespace
}  // namespace kx::test
