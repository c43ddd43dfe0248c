// kxhost switch on the panel switch: the rows after opening and after each press. The
// expected pins follow the switch's selection rule: the pressed switch and its panel on,
// every other pair off, twelve writes per selection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/kxhost/tool_process.h"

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
    // Restoring writes every panel output twice, then selects.
    EXPECT_THAT(switchRows({"--restore", "0,0.4999,0.5,0,1,nan", "2"}),
                ElementsAre(Header, "before open      . 0.4999 0.5 . X nan  . . . . . .  0",
                            "open, restoring  . . X . . .  . . X . . .  24",
                            "press 2          . X . . . .  . X . . . .  12"));
    EXPECT_THAT(switchRows({"--restore", "0,0,0,0,0,0"}),
                ElementsAre(Header, "before open      . . . . . .  . . . . . .  0",
                            "open, restoring  X . . . . .  X . . . . .  24"));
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

}  // namespace
}  // namespace kx::test
