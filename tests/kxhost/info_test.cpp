// kxhost info on the built plug-ins of both interfaces: the table and the JSON.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "host/describe/plugin_description.h"
#include "host/run/file_path.h"
#include "tests/kxhost/json_keys.h"
#include "tests/kxhost/test_modules.h"
#include "tests/kxhost/text_patterns.h"
#include "tests/kxhost/tool_process.h"
#include "tools/kxhost/info_report.h"

namespace kx::test {
namespace {

using nlohmann::json;
using testing::Contains;
using testing::HasSubstr;

json infoJson(const std::string& plugin) {
    const ToolRun run = runKxhost({"info", "--json", plugin});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return json::parse(run.out);
}

TEST(KxhostInfo, TheClockAsATable) {
    const ToolRun run = runKxhost({"info", KX_BPM_CLOCK_PATH});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    EXPECT_EQ(lines.at(0), std::string(KX_BPM_CLOCK_PATH) + ": single-part plug-in");
    EXPECT_THAT(lines, Contains("  name   BPM Clock"));
    EXPECT_THAT(lines, Contains("  id     Karvex BPM Clock"));
    EXPECT_THAT(run.out, HasSubstr("  pin  name           direction  datatype     default"));
    EXPECT_THAT(lines, Contains(MatchesPattern(" *3 +Pulse Divide +Input +Enumeration +4 +"
                                               "1=1,2=2,3=3,4=4,8=8,12=12,16=16,24=24 +-")));
    EXPECT_THAT(lines, Contains(MatchesPattern(" *2 +Transport Run +Output +Audio +- +- +-")));
}

TEST(KxhostInfo, TheClockAsJson) {
    const json clock = infoJson(KX_BPM_CLOCK_PATH);
    EXPECT_EQ(clock["interface"], "single-part");
    EXPECT_EQ(clock["name"], "BPM Clock");
    EXPECT_EQ(clock["id"], "Karvex BPM Clock");
    EXPECT_EQ(clock["interfaceVersion"], nullptr);
    ASSERT_EQ(clock["pins"].size(), 4u);
    const json& divide = clock["pins"][3];
    EXPECT_EQ(divide["name"], "Pulse Divide");
    EXPECT_EQ(divide["direction"], "input");
    EXPECT_EQ(divide["datatype"], "enumeration");
    EXPECT_EQ(divide["datatypeCode"], 0);
    EXPECT_EQ(divide["default"], 4);
    EXPECT_EQ(divide["defaultText"], "4");
    std::vector<int> numbers;
    for (const json& choice : divide["choices"]) {
        EXPECT_EQ(choice["text"], std::to_string(choice["number"].get<int>()));
        numbers.push_back(choice["number"]);
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 8, 12, 16, 24}));
    EXPECT_TRUE(clock["pins"][0]["default"].is_null());
    EXPECT_EQ(clock["pins"][0]["datatype"], "audio");
    EXPECT_EQ(clock["pins"][0]["flags"], json::array());
    EXPECT_EQ(clock["pins"][0]["choices"], json::array());
    EXPECT_EQ(clock["pins"][0]["processingPin"], nullptr);
}

TEST(KxhostInfo, ThePanelSwitchAsJsonKeepsItsAboutTextAndFlags) {
    const json panel = infoJson(KX_PANEL_SWITCH_PATH);
    EXPECT_EQ(panel["interface"], "split");
    EXPECT_EQ(panel["interfaceVersion"], 2230);
    EXPECT_EQ(panel["name"], "Nivo PanelSwitch 6");
    EXPECT_EQ(panel["id"], panel["name"]);
    // The about text's line feeds come back through the JSON escapes unchanged.
    EXPECT_EQ(panel["about"], host::describePlugin(KX_PANEL_SWITCH_PATH).about.value());
    EXPECT_THAT(panel["about"].get<std::string>(),
                testing::StartsWith("Nivo PanelSwitch 6 - v1.0.3\n"));
    ASSERT_EQ(panel["pins"].size(), 12u);
    EXPECT_EQ(panel["pins"][4]["name"], "Switch 3");
    EXPECT_EQ(panel["pins"][4]["datatype"], "float");
    EXPECT_EQ(panel["pins"][4]["flags"], json({"editor-only"}));
    EXPECT_EQ(panel["pins"][4]["unnamedFlags"], 0x30000);
    EXPECT_EQ(panel["pins"][4]["flagsValue"], 0x30400);
    EXPECT_EQ(panel["pins"][5]["datatype"], "boolean");
    EXPECT_EQ(panel["pins"][5]["flags"], json({"editor-only"}));
    EXPECT_EQ(panel["pins"][5]["unnamedFlags"], 0x20000);
    for (const json& pin : panel["pins"]) {
        EXPECT_TRUE(pin["processingPin"].is_null()) << pin["name"];
    }
}

TEST(KxhostInfo, TheProcessingSideColumnAndUnnamedDatatypes) {
    const json probe = infoJson(KX_SPLIT_PROBE_MODULE_PATH);
    ASSERT_EQ(probe["pins"].size(), 3u);
    EXPECT_EQ(probe["pins"][0]["processingPin"], nullptr);
    EXPECT_EQ(probe["pins"][1]["processingPin"], 0);
    EXPECT_EQ(probe["pins"][2]["processingPin"], 1);
    const ToolRun table = runKxhost({"info", KX_SPLIT_PROBE_MODULE_PATH});
    EXPECT_THAT(table.out, HasSubstr("processing side"));
    EXPECT_THAT(linesOf(table.out), Contains(testing::EndsWith("EditorOnly  editor only")));
    EXPECT_THAT(linesOf(table.out), Contains(testing::EndsWith("pin 1")));

    const json single = infoJson(KX_PROBE_MODULE_PATH);
    // A datatype without a name is null beside its number.
    EXPECT_EQ(single["pins"][5]["datatype"], nullptr);
    EXPECT_EQ(single["pins"][5]["datatypeCode"], 8);
    EXPECT_EQ(single["pins"][3]["datatype"], "text");
}

// No built plug-in writes a negative code, so the description is made here: a code is
// named only when it has a name, whatever its number looks like.
TEST(KxhostInfo, UnknownCodesOfEitherSignAreNull) {
    for (const int32_t code : {-1, 7, -2147483647 - 1}) {
        SCOPED_TRACE(code);
        host::PinDescription unknown;
        unknown.direction = static_cast<PinDirection>(code);
        unknown.datatype = static_cast<PinDatatype>(code);
        host::PluginDescription description;
        description.pins.push_back(unknown);
        const json pin = tool::describeAsJson(description)["pins"][0];
        EXPECT_EQ(pin["direction"], nullptr);
        EXPECT_EQ(pin["directionCode"], code);
        EXPECT_EQ(pin["datatype"], nullptr);
        EXPECT_EQ(pin["datatypeCode"], code);
    }
}

// A default is a number in the JSON whatever its size: whole ones as integers while they fit
// 64 bits, larger ones as floating-point numbers.
TEST(KxhostInfo, DefaultsOfAnySizeAreNumbers) {
    host::PluginDescription description;
    for (const char* text : {"4", "-2.5", "1e300", "-9223372036854775808", "9223372036854775808"}) {
        host::PinDescription pin;
        pin.defaultValue = text;
        description.pins.push_back(pin);
    }
    const json pins = tool::describeAsJson(description)["pins"];
    EXPECT_EQ(pins[0]["default"], 4);
    EXPECT_TRUE(pins[0]["default"].is_number_integer());
    EXPECT_EQ(pins[1]["default"], -2.5);
    EXPECT_EQ(pins[2]["default"], 1e300);
    EXPECT_TRUE(pins[2]["default"].is_number_float());
    EXPECT_EQ(pins[3]["default"], std::numeric_limits<int64_t>::min());
    EXPECT_TRUE(pins[3]["default"].is_number_integer());
    EXPECT_EQ(pins[4]["default"], 9223372036854775808.0);
    EXPECT_TRUE(pins[4]["default"].is_number_float());
}

// Every key of the schema on every object, in one style, whatever the plug-in left out.
TEST(KxhostInfo, OneSchemaForEveryPlugin) {
    const std::vector<std::string> pluginKeys = {
        "schemaVersion", "command", "path",  "interface", "interfaceVersion",
        "name",          "id",      "about", "pins"};
    const std::vector<std::string> pinKeys = {
        "index",        "name",         "direction",   "directionCode", "datatype",
        "datatypeCode", "default",      "defaultText", "datatypeExtra", "choices",
        "flags",        "unnamedFlags", "flagsValue",  "processingPin"};
    for (const char* plugin : {KX_BPM_CLOCK_PATH, KX_PANEL_SWITCH_PATH, KX_PROBE_MODULE_PATH,
                               KX_PINLESS_MODULE_PATH, KX_SPLIT_PROBE_MODULE_PATH}) {
        SCOPED_TRACE(plugin);
        const json info = infoJson(plugin);
        expectCamelCaseKeys(info);
        std::vector<std::string> keys;
        for (const auto& [key, value] : info.items()) {
            keys.push_back(key);
        }
        EXPECT_THAT(keys, testing::UnorderedElementsAreArray(pluginKeys));
        EXPECT_EQ(info["schemaVersion"], 1);
        EXPECT_EQ(info["command"], "info");
        EXPECT_TRUE(info["pins"].is_array());
        for (const json& pin : info["pins"]) {
            std::vector<std::string> names;
            for (const auto& [key, value] : pin.items()) {
                names.push_back(key);
            }
            EXPECT_THAT(names, testing::UnorderedElementsAreArray(pinKeys));
            EXPECT_TRUE(pin["index"].is_number_integer());
            EXPECT_TRUE(pin["datatypeCode"].is_number_integer());
            EXPECT_TRUE(pin["default"].is_null() || pin["default"].is_number());
            EXPECT_TRUE(pin["flags"].is_array());
            for (const char* named : {"direction", "datatype"}) {
                EXPECT_TRUE(pin[named].is_null() || testing::Value(pin[named].get<std::string>(),
                                                                   MatchesPattern("[a-z][a-z-]*")))
                    << pin[named];
            }
        }
    }
}

// A plug-in's path that is not ASCII is loaded, named and validated as it was given: as UTF-8,
// which on Windows the program takes from its wide command line and opens by wide names.
TEST(KxhostInfo, APathThatIsNotAsciiIsLoadedAndNamedAsGiven) {
    // "Hörproben ♫/Uhr äöü" and "スイッチ" in UTF-8.
    const std::string folder = freshFolder("info-unicode") + "/H\xc3\xb6rproben \xe2\x99\xab";
    std::filesystem::create_directories(host::filePath(folder));
    const std::pair<std::string, std::string> copies[] = {
        {KX_BPM_CLOCK_PATH, folder + "/Uhr \xc3\xa4\xc3\xb6\xc3\xbc" + LibrarySuffix},
        {KX_PANEL_SWITCH_PATH, folder + "/\xe3\x82\xb9\xe3\x82\xa4\xe3\x83\x83\xe3\x83\x81.kxm"},
    };
    for (const auto& [built, copy] : copies) {
        SCOPED_TRACE(copy);
        std::filesystem::copy_file(built, host::filePath(copy));
        const ToolRun table = runKxhost({"info", copy});
        EXPECT_EQ(table.status, 0) << table.err;
        EXPECT_THAT(table.out, testing::StartsWith(copy + ": "));
        json copied = infoJson(copy);
        EXPECT_EQ(copied["path"], copy);
        copied["path"] = built;
        EXPECT_EQ(copied, infoJson(built));
        // The validator's children and its watch of the audio path find the library too.
        const ToolRun checked = runKxhost({"validate", copy, "--only", "real-time safety", "-q"});
        EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    }
    std::filesystem::remove_all(host::filePath(folder).parent_path());
}

TEST(KxhostInfo, TheTableNamesTheInterfaceAsTheJsonDoes) {
    const ToolRun table = runKxhost({"info", KX_PANEL_SWITCH_PATH});
    const json panel = infoJson(KX_PANEL_SWITCH_PATH);
    const std::vector<std::string> lines = linesOf(table.out);
    EXPECT_EQ(lines.at(0), std::string(KX_PANEL_SWITCH_PATH) + ": " +
                               panel["interface"].get<std::string>() + " plug-in");
    EXPECT_THAT(lines, Contains("  interface version  " +
                                std::to_string(panel["interfaceVersion"].get<int>())));
}

}  // namespace
}  // namespace kx::test
