#include "tests/kxhost/tool_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kx::test {

void expectOneErrorLine(const ToolRun& run, int status, const testing::Matcher<std::string>& line) {
    EXPECT_EQ(run.status, status);
    const std::vector<std::string> lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_THAT(lines[0], testing::StartsWith("kxhost: "));
    EXPECT_THAT(lines[0], line);
}

std::string freshFolder(const std::string& name) {
    // With '/' between its names on every platform, so that the tests can add "/file".
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) /
                                         ("kxhost-" + name + "-" + std::to_string(ownProcessId()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.generic_string();
}

std::string inFolder(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(folder) / name).string();
}

std::string readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void collectOutputs(const RunningTool& tool, ToolRun& run) {
    run.err = readWholeFile(tool.folder + "/err");
    if (std::filesystem::is_regular_file(tool.outPath)) {
        run.out = readWholeFile(tool.outPath);
    }
    std::filesystem::remove_all(tool.folder);
    if (!tool.ownFolder.empty()) {
        std::filesystem::remove_all(tool.ownFolder);
    }
}

}  // namespace kx::test
