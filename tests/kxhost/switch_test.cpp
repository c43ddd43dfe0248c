// kxhost switch on the panel switch: the rows after opening and after each press. The
// expected pins follow the switch's selection rule: the pressed switch and its panel on,
// every other pair off, twelve writes per selection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "host/run/split_plugin.h"
#include "split/interface_codes.h"
#include "tests/kxhost/tool_process.h"
#include "tools/kxhost/commands.h"
#include "tools/kxhost/switch_session.h"

namespace kx::test {
namespace {

using testing::ElementsAre;

const std::string Header = "step             switches     panels       writes";

std::vector<std::string> switchRows(const std::vector<std::string>& arguments,
                                    const std::string& input = "") {
    std::vector<std::string> words = {"switch", KX_PANEL_SWITCH_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const ToolRun run = runKxhost(words, input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return linesOf(run.out);
}

TEST(KxhostSwitch, PressesFromTheCommandLine) {
    EXPECT_THAT(switchRows({"3", "6", "6", "1"}),
                ElementsAre(Header, "open, fresh      X . . . . .  X . . . . .  12",
                            "press 3          . . X . . .  . . X . . .  12",
                            "press 6          . . . . . X  . . . . . X  12",
                            // Pressed again the selected switch stays on.
                            "press 6          . . . . . X  . . . . . X  12",
                            "press 1          X . . . . .  X . . . . .  12"));
}

// A press costs the same however many came before: the host's log holds one step's calls,
// so reading it is as much work at the thousandth press as at the first.
TEST(KxhostSwitch, APressCostsTheSameWhateverCameBefore) {
    const host::SplitPlugin plugin(KX_PANEL_SWITCH_PATH);
    tool::SwitchSession session(plugin);
    session.open(false);
    const host::CallLog& log = session.instance().editor().log();
    for (int press = 0; press < 1000; ++press) {
        const tool::SwitchRow row = session.press({press % 6 + 1, 0});
        EXPECT_EQ(row.writes, 12u);
        // What the step's row was read from is gone: the next press starts with nothing.
        ASSERT_TRUE(log.calls().empty()) << "press " << press;
    }
}

TEST(KxhostSwitch, NoticesForPinsThatAreNoSwitchChangeNothing) {
    // A panel output flipped by the host stays as the host set it; the module writes nothing.
    EXPECT_THAT(switchRows({"pin:3", "pin:11", "pin:12", "pin:-1", "pin:4"}),
                ElementsAre(Header, "open, fresh      X . . . . .  X . . . . .  12",
                            "pin 3            X . . . . .  X X . . . .  0",
                            "pin 11           X . . . . .  X X . . . X  0",
                            "pin 12           X . . . . .  X X . . . X  0",
                            "pin -1           X . . . . .  X X . . . X  0",
                            "pin 4            . . X . . .  . . X . . .  12"));
}

TEST(KxhostSwitch, RestoringTheLowestSwitchThatIsOnWins) {
    // Restoring writes every panel output twice, then selects. Values between 0 and 1 show
    // as hundredths, rounded down, in cells of three for the whole session.
    EXPECT_THAT(switchRows({"--restore", "0,0.4999,0.5,0,1,0.25", "2"}),
                ElementsAre("step             switches                 panels       writes",
                            "before open      .   .49 .50 .   X   .25  . . . . . .  0",
                            "open, restoring  .   .   X   .   .   .    . . X . . .  24",
                            "press 2          .   X   .   .   .   .    . X . . . .  12"));
    EXPECT_THAT(switchRows({"--restore", "0,0,0,0,0,0"}),
                ElementsAre(Header, "before open      . . . . . .  . . . . . .  0",
                            "open, restoring  X . . . . .  X . . . . .  24"));
}

TEST(KxhostSwitch, ColumnsStayAlignedForAnyRestoredValues) {
    for (const char* values : {"0.000001,0,0,0,0,0.999999", "0.5,1,1,1,1,1", "1e-30,0,0,0,0,0"}) {
        const std::vector<std::string> lines = switchRows({"--restore", values, "3", "pin:2"});
        ASSERT_EQ(lines.size(), 5u) << values;
        const std::size_t panels = lines[0].find("panels");
        const std::size_t writes = lines[0].find("writes");
        for (std::size_t i = 1; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i]);
            // Each row's panels start where the header's do, after two blanks.
            EXPECT_EQ(lines[i].substr(panels - 2, 3).find_first_of("X."), 2u);
            EXPECT_EQ(lines[i].rfind("  ") + 2, writes);
        }
    }
}

TEST(KxhostSwitch, PressesFromStandardInputAndWithEchoedWrites) {
    const std::vector<std::string> expected = {Header,
                                               "open, fresh      X . . . . .  X . . . . .  12",
                                               "press 4          . . . X . .  . . . X . .  12",
                                               "press 2          . X . . . .  . X . . . .  12"};
    EXPECT_EQ(switchRows({}, "4\n\n# a comment\n  2  \n"), expected);
    // A host that answers each write with a notice from inside it changes nothing.
    EXPECT_EQ(switchRows({"--echo"}, "4\n2\n"), expected);
}

TEST(KxhostSwitch, APluginWithoutOutputsShowsAnEmptyPanelsColumn) {
    // The split probe's first module has three inputs and no outputs.
    const ToolRun run = runKxhost({"switch", KX_SPLIT_PROBE_MODULE_PATH, "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0], "step             switches  panels  writes");
    EXPECT_THAT(lines[1], testing::StartsWith("open, fresh      . . .             "));
    EXPECT_THAT(lines[2], testing::StartsWith("press 2          . X .             "));
}

TEST(KxhostSwitch, OneJsonRecordPerStep) {
    const ToolRun run =
        runKxhost({"switch", KX_PANEL_SWITCH_PATH, "--json", "--restore", "0,0,0.5,0,0,0", "5"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    const std::vector<nlohmann::json> steps = {nlohmann::json::parse(lines[0]),
                                               nlohmann::json::parse(lines[1]),
                                               nlohmann::json::parse(lines[2])};
    const nlohmann::json off = {false, false, false, false, false, false};
    EXPECT_EQ(steps[0], nlohmann::json({{"schemaVersion", 1},
                                        {"command", "switch"},
                                        {"step", "before open"},
                                        {"switches", {0.0, 0.0, 0.5, 0.0, 0.0, 0.0}},
                                        {"panels", off},
                                        {"writes", 0}}));
    EXPECT_EQ(steps[1]["step"], "open, restoring");
    EXPECT_EQ(steps[1]["switches"], nlohmann::json({0.0, 0.0, 1.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(steps[1]["panels"], nlohmann::json({false, false, true, false, false, false}));
    EXPECT_EQ(steps[1]["writes"], 24);
    EXPECT_EQ(steps[2]["step"], "press 5");
    EXPECT_EQ(steps[2]["panels"], nlohmann::json({false, false, false, false, true, false}));
    EXPECT_EQ(steps[2]["writes"], 12);
}

TEST(KxhostSwitch, ABadLineOfPipedInputEndsTheSessionByNumber) {
    const ToolRun run = runKxhost({"switch", KX_PANEL_SWITCH_PATH}, "4\n# a comment\n\n3x\n2\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "kxhost: standard input, line 4: press '3x': not a switch from 1 to 6, nor "
              "pin:INDEX\n");
    // The presses before it were made and shown.
    EXPECT_THAT(linesOf(run.out),
                ElementsAre(Header, "open, fresh      X . . . . .  X . . . . .  12",
                            "press 4          . . . X . .  . . . X . .  12"));
}

TEST(KxhostSwitch, AtATerminalATypoOnlyGetsAMessage) {
    std::istringstream typed("4\nseven\nhelp\n2\n");
    std::ostringstream out;
    std::ostringstream err;
    const int status = tool::runKxhost({"switch", KX_PANEL_SWITCH_PATH}, typed, out, err,
                                       /*inputIsTerminal=*/true);
    EXPECT_EQ(status, 0);
    EXPECT_THAT(linesOf(out.str()),
                ElementsAre(Header, "open, fresh      X . . . . .  X . . . . .  12",
                            "press 4          . . . X . .  . . . X . .  12",
                            "press 2          . X . . . .  . X . . . .  12"));
    const std::string help =
        "press a switch (1 to 6) or pin:INDEX and Enter; help shows this; "
        "Ctrl-D ends\n";
    // The help line first and for `help`, a prompt before each line and at the end.
    EXPECT_EQ(err.str(), help +
                             "> > kxhost: press 'seven': not a switch from 1 to 6, nor "
                             "pin:INDEX\n> " +
                             help + "> > \n");
}

}  // namespace
}  // namespace kx::test
