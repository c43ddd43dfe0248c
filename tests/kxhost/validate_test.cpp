// kxhost validate on the command line: the groups chosen and listed, how much the report
// shows, the reproduce line that reruns one failed test, the tests in kxhost's own process,
// and the JSON in the schema of the other commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
// windows.h first
#include <shellapi.h>
#endif

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "tests/kxhost/json_keys.h"
#include "tests/kxhost/test_modules.h"
#include "tests/kxhost/text_patterns.h"
#include "tests/kxhost/tool_process.h"
#if defined(_WIN32)
#include "tools/kxhost/windows_text.h"
#endif

namespace kx::test {
namespace {

using testing::HasSubstr;
using testing::Not;

const std::string Clock = KX_BPM_CLOCK_PATH;
const std::string Panel = KX_PANEL_SWITCH_PATH;
#if defined(_WIN32)
// The modules built for Windows that fail: one that faults in its process entry, which the
// guarded records find first; one that ends the process in its main entry; one that hangs on
// one sample.
const std::string Crashing = testModule("crashing_process_segfault");
const std::string FailsAnotherWay = testModule("crashing_main_exit");
const std::string Hangs = std::string(KX_TEST_MODULES_DIR) + "/windows_hangs_on_one_sample.dll";
const std::string CrashingGroup = "guarded records";
const std::string CrashedIn = "crashed with access violation in process";
#else
// A module that crashes in its dispatcher at an opcode it does not know, which the
// dispatcher fuzz finds; one that answers 2 for its properties; one that hangs on one sample.
const std::string Crashing = KX_BROKEN_CRASHES_ON_UNKNOWN_OPCODE_PATH;
const std::string FailsAnotherWay = KX_BROKEN_PROPERTIES_ANSWER_2_PATH;
const std::string Hangs = KX_BROKEN_HANGS_ON_ONE_SAMPLE_PATH;
const std::string CrashingGroup = "dispatcher fuzz";
const std::string CrashedIn = "crashed with SIGILL in dispatch";
#endif
const std::string Reproduce = std::string("reproduce: ") + KX_KXHOST_NAME + " ";

nlohmann::json validateJson(std::vector<std::string> words) {
    words.insert(words.begin(), "validate");
    words.emplace_back("--json");
    const ToolRun run = runKxhost(words);
    EXPECT_THAT(run.status, testing::AnyOf(0, 1)) << run.err;
    return nlohmann::json::parse(run.out);
}

// The groups a report has, and the group of every test it ran.
std::vector<std::string> groupNames(const nlohmann::json& json) {
    std::vector<std::string> names;
    for (const auto& group : json["groups"]) {
        names.push_back(group["name"]);
    }
    return names;
}

std::set<std::string> groupsOfTests(const nlohmann::json& json) {
    std::set<std::string> names;
    for (const auto& test : json["tests"]) {
        names.insert(test["group"].get<std::string>());
    }
    return names;
}

#if defined(_WIN32)
// The words of a line as kxhost.exe gets them from cmd.exe: split by the system's own rules.
std::vector<std::string> shellWords(const std::string& line) {
    const std::wstring wide = tool::wideText("kxhost.exe " + line);
    int count = 0;
    wchar_t** split = CommandLineToArgvW(wide.c_str(), &count);
    std::vector<std::string> words;
    for (int at = 1; at < count; ++at) {
        words.push_back(tool::narrowText(split[at]));
    }
    LocalFree(static_cast<void*>(split));
    return words;
}
#else
// The words of a line as a shell splits them: blanks between, single quotes around a word
// with blanks, '\'' for a quote inside one.
std::vector<std::string> shellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char letter = line[at];
        if (quoted) {
            if (letter == '\'') {
                quoted = false;
            } else {
                word += letter;
            }
        } else if (letter == '\'') {
            quoted = inWord = true;
        } else if (letter == '\\' && at + 1 < line.size()) {
            word += line[++at];
            inWord = true;
        } else if (letter == ' ') {
            if (inWord) {
                words.push_back(word);
            }
            word.clear();
            inWord = false;
        } else {
            word += letter;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}
#endif

// The lines of the report that name a failed test and its verdict.
std::vector<std::string> failLines(const std::string& report) {
    std::vector<std::string> lines;
    for (const std::string& line : linesOf(report)) {
        if (line.rfind("  FAIL  ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The first failed test's reproduce line, run as it is printed, runs that test alone and it
// fails the same way: a crash, and a failure of another kind (a wrong answer; on Windows an
// exit in main), the second from a folder whose name needs quoting
// (on Windows, where a name has no quote, one with blanks, a comma, '&' and parentheses).
TEST(KxhostValidate, TheReproduceLineRerunsTheFailedTestAloneAndItFailsTheSameWay) {
#if defined(_WIN32)
    const std::string folder = freshFolder("validate reproduce") + "/a folder, (quoted) & all";
#else
    const std::string folder = freshFolder("validate reproduce") + "/a folder, it's quoted";
#endif
    std::filesystem::create_directories(folder);
    const std::string quotedCopy = folder + "/fails 2" + LibrarySuffix;
    std::filesystem::copy_file(FailsAnotherWay, quotedCopy);
    for (const std::string& module : {Crashing, quotedCopy}) {
        const ToolRun full = runKxhost(
            {"validate", module, "--strictness", "2", "--seed", "7", "--repeat", "2", "-q"});
        ASSERT_EQ(full.status, 1) << full.err;
        const std::size_t at = full.out.find(Reproduce);
        ASSERT_NE(at, std::string::npos) << full.out;
        const std::size_t from = at + Reproduce.size();
        const std::string line = full.out.substr(from, full.out.find('\n', from) - from);
        const std::vector<std::string> words = shellWords(line);
        ASSERT_THAT(words, testing::Contains(module)) << line;
        const ToolRun again = runKxhost(words);
        EXPECT_EQ(again.status, 1) << again.err;
        EXPECT_EQ(again.err, "");
        const std::vector<std::string> failed = failLines(again.out);
        ASSERT_EQ(failed.size(), 1u) << again.out;
        EXPECT_EQ(failed[0], failLines(full.out)[0]);
        EXPECT_THAT(again.out, HasSubstr("0 of 1 tests passed"));
        EXPECT_THAT(again.out, HasSubstr(Reproduce + line + "\n"));
    }
    std::filesystem::remove_all(folder);
}

// A group that does not apply says so, and never "ok": the switch invariant on the clock and
// on a row of lights laid out like the switch, the single-part groups on the switch.
TEST(KxhostValidate, AGroupThatDoesNotApplyIsReportedAsNotApplicable) {
    struct Case {
        std::string plugin;
        std::vector<std::string> notApplicable;
    };
    const Case cases[] = {
        {Clock,
         {"switch invariant", "editor while closed", "process binding", "posted events",
          "editor echo"}},
#if !defined(_WIN32)  // the row of lights is built for Linux
        {KX_LEVEL_LIGHTS_MODULE_PATH,
         {"events", "time information", "special float values", "switch invariant"}},
#endif
        {Panel, {"events", "time information", "special float values"}},
    };
    for (const Case& test : cases) {
        const ToolRun run = runKxhost({"validate", test.plugin, "--strictness", "1"});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = linesOf(run.out);
        std::vector<std::string> found;
        for (std::size_t line = 1; line < lines.size(); ++line) {
            if (lines[line] == "  not applicable") {
                found.push_back(lines[line - 1]);
                // The group has no test of its own under its name.
                EXPECT_TRUE(line + 1 == lines.size() || lines[line + 1].rfind("  ", 0) != 0);
            }
        }
        EXPECT_EQ(found, test.notApplicable) << test.plugin;
        const nlohmann::json json = validateJson({test.plugin, "--strictness", "1"});
        for (const auto& group : json["groups"]) {
            const bool listed = std::find(test.notApplicable.begin(), test.notApplicable.end(),
                                          group["name"]) != test.notApplicable.end();
            EXPECT_EQ(group["applicable"], !listed) << group["name"];
            EXPECT_EQ(groupsOfTests(json).count(group["name"]), listed ? 0u : 1u);
        }
    }
}

// The list is what a run of the same options runs: the same groups, tests and seeds.
TEST(KxhostValidate, TheListShowsTheTestsARunRunsWithoutRunningThem) {
    for (const std::string& plugin : {Clock, Panel}) {
        const nlohmann::json list =
            validateJson({plugin, "--list", "--strictness", "3", "--seed", "99"});
        const nlohmann::json run = validateJson({plugin, "--strictness", "3", "--seed", "99"});
        EXPECT_FALSE(list.contains("tests"));
        std::vector<std::pair<std::string, std::string>> listed;
        for (const auto& group : list["groups"]) {
            EXPECT_FALSE(group["checks"].get<std::string>().empty());
            EXPECT_FALSE(group["strictnessScales"].get<std::string>().empty());
            for (const auto& test : group["tests"]) {
                listed.emplace_back(
                    group["name"].get<std::string>() + ": " + test["name"].get<std::string>(),
                    test["seed"]);
            }
        }
        std::vector<std::pair<std::string, std::string>> ran;
        for (const auto& test : run["tests"]) {
            ran.emplace_back(
                test["group"].get<std::string>() + ": " + test["name"].get<std::string>(),
                test["seed"]);
        }
        EXPECT_EQ(listed, ran) << plugin;
        EXPECT_EQ(groupNames(list), groupNames(run));
    }
    const ToolRun text = runKxhost({"validate", Clock, "--list", "--strictness", "1"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("switch invariant: the panel switch only"));
    EXPECT_THAT(text.out, HasSubstr("  test: seed round 1 (seed "));
    EXPECT_THAT(text.out, Not(HasSubstr("passed")));
}

// --only and --skip choose groups, repeated for more; a name that is no group is refused
// with the names there are.
TEST(KxhostValidate, OnlyAndSkipChooseTheGroups) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> groups;
    };
    const Case cases[] = {
        {{"--only", "leaks"}, {"leaks"}},
        {{"--only", "leaks", "--only", "events"}, {"events", "leaks"}},
        {{"--only", "leaks", "--only", "events", "--skip", "leaks"}, {"events"}},
        {{"--skip", "loading", "--skip", "description", "--skip", "guarded records", "--skip",
          "lifecycle", "--skip", "dispatcher fuzz", "--skip", "processing"},
         {"events", "foreign records", "time information", "special float values",
          "switch invariant", "shared state", "editor while closed", "process binding",
          "posted events", "editor echo", "misaligned stack", "long runs", "real-time safety",
          "leaks"}},
    };
    // The groups that have no test on the clock.
    const std::set<std::string> notOnTheClock = {"switch invariant", "editor while closed",
                                                 "process binding", "posted events", "editor echo"};
    for (const Case& test : cases) {
        std::vector<std::string> words = {Clock, "--strictness", "1"};
        words.insert(words.end(), test.words.begin(), test.words.end());
        const nlohmann::json json = validateJson(words);
        EXPECT_EQ(groupNames(json), test.groups);
        std::set<std::string> ran = groupsOfTests(json);
        ran.insert(notOnTheClock.begin(), notOnTheClock.end());
        std::set<std::string> chosen(test.groups.begin(), test.groups.end());
        chosen.insert(notOnTheClock.begin(), notOnTheClock.end());
        EXPECT_EQ(ran, chosen);
    }
    expectOneErrorLine(runKxhost({"validate", Clock, "--skip", "leak"}), 2,
                       HasSubstr("--skip: 'leak' is no group; the groups are loading, "
                                 "description, guarded records, lifecycle"));
    expectOneErrorLine(runKxhost({"validate", Clock, "--only", "events", "--test", "no such"}), 2,
                       HasSubstr("no test of " + Clock + " is chosen"));
}

// -q shows only the failures and the verdict, -v each passed test's figures as well.
TEST(KxhostValidate, QuietAndVerboseSetHowMuchTheReportShows) {
    const ToolRun normal = runKxhost({"validate", Clock, "--strictness", "1"});
    EXPECT_THAT(normal.out, HasSubstr("  ok    exports\n"));
    EXPECT_THAT(normal.out, HasSubstr("calls per entry"));
    const ToolRun quiet = runKxhost({"validate", Clock, "--strictness", "1", "-q"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(linesOf(quiet.out), std::vector<std::string>{linesOf(normal.out).back()});
    const ToolRun failing = runKxhost({"validate", Crashing, "--strictness", "1"});
    const ToolRun quietFailing = runKxhost({"validate", Crashing, "--strictness", "1", "--quiet"});
    EXPECT_EQ(quietFailing.status, 1);
    EXPECT_EQ(linesOf(quietFailing.out).front(), CrashingGroup);
    EXPECT_THAT(quietFailing.out, Not(HasSubstr("  ok  ")));
    EXPECT_THAT(quietFailing.out, Not(HasSubstr("calls per entry")));
    EXPECT_EQ(failLines(quietFailing.out), failLines(failing.out));
    EXPECT_EQ(linesOf(quietFailing.out).back(), linesOf(failing.out).back());
    const ToolRun verbose = runKxhost({"validate", Clock, "--strictness", "1", "-v"});
    EXPECT_THAT(verbose.out, ContainsPattern("  ok    exports \\(test seed [0-9]+, [0-9]+ "
                                             "calls\\)\n"));
    expectOneErrorLine(runKxhost({"validate", Clock, "-q", "-v"}), 2,
                       HasSubstr("give one of them"));
}

// In kxhost's own process a sound plug-in passes as in children; a crash in the plug-in
// ends kxhost, which says where, as for any other command.
TEST(KxhostValidate, InProcessTheTestsRunInKxhostsOwnProcess) {
    const ToolRun sound = runKxhost({"validate", Clock, "--strictness", "1", "--in-process", "-q"});
    EXPECT_EQ(sound.status, 0) << sound.err;
    EXPECT_EQ(sound.out, runKxhost({"validate", Clock, "--strictness", "1", "-q"}).out);
    EXPECT_THAT(sound.out, HasSubstr(" tests passed\n"));
    const ToolRun crash = runKxhost(
        {"validate", Crashing, "--strictness", "1", "--in-process", "--only", CrashingGroup});
#if defined(_WIN32)
    expectOneErrorLine(crash, 1, HasSubstr("crashed (access violation) in its process entry"));
#else
    expectOneErrorLine(crash, 1,
                       HasSubstr("crashed (illegal instruction) in its dispatcher entry"));
#endif
    EXPECT_THAT(crash.out, Not(HasSubstr("tests passed")));
}

// A child that crashes inside the plug-in is the report's to tell: kxhost adds no line of
// its own about an entry the plug-in ended the process in. Opcodes are in number order.
TEST(KxhostValidate, AChildsCrashIsToldByTheReportAlone) {
    const ToolRun run = runKxhost({"validate", Crashing, "--strictness", "3"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(run.out, HasSubstr(CrashedIn));
    const std::size_t two = run.out.find("\n  dispatch 2 ");
    const std::size_t ten = run.out.find("\n  dispatch 10 ");
    ASSERT_NE(two, std::string::npos);
    ASSERT_NE(ten, std::string::npos);
    EXPECT_LT(two, ten);
}

// A per-test hang limit: the hang is reported, and the reproduce line keeps the limit.
TEST(KxhostValidate, TimeoutSetsTheHangLimit) {
    const ToolRun run = runKxhost(
        {"validate", Hangs, "--strictness", "1", "--only", "processing", "--timeout", "0.5", "-q"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, HasSubstr(": hung in process"));
    EXPECT_THAT(run.out, HasSubstr("--seed 1 --timeout 0.5 --only processing --test"));
    expectOneErrorLine(runKxhost({"validate", Clock, "--timeout", "0"}), 2,
                       HasSubstr("--timeout: '0' must be above 0"));
}

// One schema with the other commands: camelCase keys, each always there, seeds as texts.
TEST(KxhostValidate, TheJsonKeepsTheCommandsSchemaAndGivesSeedsAsText) {
    const nlohmann::json json = validateJson({Crashing, "--strictness", "1", "--seed", "18446744"});
    expectCamelCaseKeys(json);
    EXPECT_EQ(json["schemaVersion"], 1);
    EXPECT_EQ(json["command"], "validate");
    EXPECT_EQ(json["seed"], "18446744");
    EXPECT_EQ(json["passed"], false);
    std::set<std::set<std::string>> keySets;
    for (const auto& test : json["tests"]) {
        ASSERT_TRUE(test["seed"].is_string());
        EXPECT_EQ(std::to_string(std::stoull(test["seed"].get<std::string>())), test["seed"]);
        EXPECT_EQ(test["runSeed"], "18446744");
        std::set<std::string> keys;
        for (const auto& [key, value] : test.items()) {
            keys.insert(key);
        }
        keySets.insert(keys);
    }
    EXPECT_EQ(keySets.size(), 1u);  // a passed test has the keys of a failed one
    const auto failed = std::find_if(json["tests"].begin(), json["tests"].end(),
                                     [](const nlohmann::json& test) { return !test["passed"]; });
    ASSERT_NE(failed, json["tests"].end());
#if defined(_WIN32)
    EXPECT_THAT((*failed)["reproduce"].get<std::string>(),
                ContainsPattern("--seed 18446744 --only \"guarded records\" --test \"[^\"]+\"$"));
#else
    EXPECT_THAT((*failed)["reproduce"].get<std::string>(),
                HasSubstr("--seed 18446744 --only 'dispatcher fuzz' --test 'seed round 1'"));
#endif
}

}  // namespace
}  // namespace kx::test
