// kxhost list: the plug-ins of folders, each loaded in a child of its own, as text and as
// JSON in the schema of the other commands; the default folders from KARVEX_MODULE_PATH.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/kxhost/json_keys.h"
#include "tests/kxhost/test_modules.h"
#include "tests/kxhost/tool_process.h"

namespace kx::test {
namespace {

using testing::HasSubstr;

const std::string Clock = "bpm_clock" + LibrarySuffix;
const std::string Ends = "aborts" + LibrarySuffix;
const std::string Cut = "cut" + LibrarySuffix;
// Between the folders of KARVEX_MODULE_PATH: as between those of PATH.
#if defined(_WIN32)
const std::string Separator = ";";
#else
const std::string Separator = ":";
#endif

class KxhostList : public testing::Test {
protected:
    // A folder with both plug-ins, a text file, a library cut short, and one whose loading
    // aborts the process.
    void SetUp() override {
        folder_ = freshFolder("list");
        std::filesystem::copy_file(KX_BPM_CLOCK_PATH, folder_ + "/" + Clock);
        std::filesystem::copy_file(KX_PANEL_SWITCH_PATH, folder_ + "/nivo_panel_switch_6.kxm");
        std::filesystem::copy_file(testModule("crashing_load_abort"), folder_ + "/" + Ends);
#if defined(_WIN32)
        std::ofstream(folder_ + "/" + Cut, std::ios::binary) << "MZ";
#else
        std::ofstream(folder_ + "/" + Cut, std::ios::binary) << "\177ELF\1\1\1";
#endif
        std::ofstream(folder_ + "/README") << "not a plug-in\n";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string folder_;
};

TEST_F(KxhostList, EveryPluginOfAFolderWithItsInterfaceAndModules) {
    const ToolRun run = runKxhost({"list", folder_});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        linesOf(run.out),
        (std::vector<std::string>{
            "file" + std::string(folder_.size() + 22, ' ') + "interface    modules",
            inFolder(folder_, Clock) + std::string(25 - Clock.size(), ' ') +
                "single-part  BPM Clock",
            inFolder(folder_, "nivo_panel_switch_6.kxm") + "  split        Nivo PanelSwitch 6",
        }));
    // The libraries that did not load are named, and the list went on past them.
    const std::vector<std::string> warnings = linesOf(run.err);
    ASSERT_EQ(warnings.size(), 2u) << run.err;
    EXPECT_THAT(warnings[0], HasSubstr("kxhost: warning: " + Ends));
    EXPECT_THAT(warnings[1], HasSubstr("kxhost: warning: " + inFolder(folder_, Cut) +
                                       ": cannot load: truncated"));
}

TEST_F(KxhostList, AsJson) {
    const ToolRun run = runKxhost({"list", "--json", folder_});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json json = nlohmann::json::parse(run.out);
    expectCamelCaseKeys(json);
    EXPECT_EQ(json["schemaVersion"], 1);
    EXPECT_EQ(json["command"], "list");
    EXPECT_EQ(json["folders"], nlohmann::json({folder_}));
    ASSERT_EQ(json["plugins"].size(), 2u);
    EXPECT_EQ(
        json["plugins"][0],
        nlohmann::json(
            {{"path", inFolder(folder_, Clock)},
             {"interface", "single-part"},
             {"modules", {{{"index", 0}, {"name", "BPM Clock"}, {"id", "Karvex BPM Clock"}}}}}));
    EXPECT_EQ(json["plugins"][1]["interface"], "split");
    EXPECT_EQ(json["plugins"][1]["modules"][0]["name"], "Nivo PanelSwitch 6");
    ASSERT_EQ(json["failures"].size(), 2u);
    EXPECT_EQ(json["failures"][1]["path"], inFolder(folder_, Cut));
}

TEST_F(KxhostList, WithoutFoldersTheInstalledOneAndThoseOfTheModulePath) {
    const std::string other = freshFolder("list-other");
    std::filesystem::copy_file(KX_GAIN_MODULE_PATH, other + "/gain" + LibrarySuffix);
    const ToolRun run = runKxhost({"list", "--json"}, "",
                                  {"KARVEX_MODULE_PATH=" + other + Separator + Separator +
                                   "/nonexistent" + Separator + folder_});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    // The installed folder first, then the path's in order; a missing one is passed over.
    EXPECT_EQ(json["folders"].size(), 4u);
#if defined(_WIN32)
    // On Windows lib\karvex beside the folder of kxhost.exe, as the SDK installs the two.
    EXPECT_EQ(
        json["folders"][0],
        (std::filesystem::absolute(KX_KXHOST_PATH).parent_path().parent_path() / "lib" / "karvex")
            .string());
#else
    EXPECT_EQ(json["folders"][0], KX_INSTALLED_PLUGIN_FOLDER);
#endif
    EXPECT_EQ(json["folders"][1], other);
    std::vector<std::string> paths;
    for (const nlohmann::json& plugin : json["plugins"]) {
        paths.push_back(plugin["path"]);
    }
    EXPECT_THAT(paths, testing::IsSupersetOf(
                           {inFolder(other, "gain" + LibrarySuffix), inFolder(folder_, Clock)}));
    std::filesystem::remove_all(other);
}

TEST_F(KxhostList, AFolderNamedThatIsNoneIsRefused) {
    expectOneErrorLine(runKxhost({"list", folder_, "/nonexistent/plugins"}), 1,
                       HasSubstr("/nonexistent/plugins: no such folder"));
    expectOneErrorLine(runKxhost({"list", folder_ + "/README"}), 1, HasSubstr("not a folder"));
}

}  // namespace
}  // namespace kx::test
