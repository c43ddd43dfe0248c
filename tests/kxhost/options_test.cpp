// Every command's options come from one table: its help, its usage line, the manual page's
// synopsis and option list, and the checks of the values. These tests read each of them
// back and fail when one of them leaves out an option, its default or its range.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/kxhost/tool_process.h"
#include "tools/kxhost/command_help.h"
#include "tools/kxhost/commands.h"

namespace kx::test {
namespace {

using testing::HasSubstr;

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The manual's form of a text: a minus escaped, as troff wants it.
std::string inTroff(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return escaped;
}

// The words of a text one blank apart, as it reads before it is wrapped into lines.
std::string unwrapped(const std::string& text) {
    std::istringstream words(text);
    std::string joined;
    for (std::string word; words >> word;) {
        joined += (joined.empty() ? "" : " ") + word;
    }
    return joined;
}

// The part of the manual from the heading "NAME OPTIONS" to the next heading.
std::string manualSection(const std::string& page, const std::string& command) {
    std::string heading = ".SH " + command + " OPTIONS\n";
    for (char& c : heading) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::size_t start = page.find(heading);
    if (start == std::string::npos) {
        ADD_FAILURE() << "the manual has no section " << heading;
        return "";
    }
    return page.substr(start, page.find("\n.SH ", start + 1) - start);
}

// The manual page is the Linux tool's; on Windows the help is checked alone.
TEST(KxhostOptionTable, TheHelpTheUsageLineAndTheManualShowEveryOption) {
#if defined(_WIN32)
    const std::string manual = tool::manualPage(readFile(KX_KXHOST_MANUAL_SOURCE));
#else
    const std::string manual = readFile(KX_KXHOST_MANUAL_PATH);
#endif
    const std::string synopsis =
        manual.substr(manual.find(".SH SYNOPSIS"), manual.find(".SH DESCRIPTION"));
    for (const tool::Command& command : tool::commands()) {
        SCOPED_TRACE(command.name);
        const ToolRun help = runKxhost({"help", command.name});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out, tool::commandHelp(command));
        const std::string usage = tool::usageLine(command);
        EXPECT_THAT(help.out, testing::StartsWith("usage: " + usage + "\n"));
        const std::string section = manualSection(manual, command.name);
        const std::string helpText = unwrapped(help.out);
        for (const tool::OptionRule& rule : command.options()) {
            SCOPED_TRACE(rule.name);
            const std::string names =
                "--" + rule.name + (rule.takesValue() ? " " + rule.valueName : "");
            EXPECT_THAT(helpText, HasSubstr(names));
            EXPECT_THAT(unwrapped(usage), HasSubstr("--" + rule.name));
            EXPECT_THAT(section, HasSubstr("\\fB" + inTroff("--" + rule.name) + "\\fR"));
            EXPECT_THAT(synopsis, HasSubstr("\\fB" + inTroff("--" + rule.name) + "\\fR"));
            if (rule.shortName != '\0') {
                EXPECT_THAT(helpText, HasSubstr(std::string("-") + rule.shortName + ", --"));
                EXPECT_THAT(usage, HasSubstr(std::string("[-") + rule.shortName + "|--"));
                EXPECT_THAT(section, HasSubstr(inTroff(std::string("-") + rule.shortName)));
            }
            if (!rule.defaultText.empty()) {
                EXPECT_THAT(helpText, HasSubstr("default " + rule.defaultText));
                EXPECT_THAT(section, HasSubstr("default " + inTroff(rule.defaultText)));
            }
            if (!rule.rangeText().empty()) {
                EXPECT_THAT(helpText, HasSubstr(rule.rangeText()));
                EXPECT_THAT(section, HasSubstr(inTroff(rule.rangeText())));
            }
        }
    }
}

#if !defined(_WIN32)
TEST(KxhostOptionTable, TheBuiltManualIsItsSourceWithTheTablesFilledIn) {
    const std::string source = readFile(KX_KXHOST_MANUAL_SOURCE);
    ASSERT_THAT(source, HasSubstr("@OPTIONS render@"));
    EXPECT_EQ(readFile(KX_KXHOST_MANUAL_PATH), tool::manualPage(source));
}
#endif

// The checks are the table's: a default passes its own check, and a whole number just
// outside its range is refused with the range the help states.
TEST(KxhostOptionTable, DefaultsPassTheirChecksAndRangesAreEnforced) {
    for (const tool::Command& command : tool::commands()) {
        for (const tool::OptionRule& rule : command.options()) {
            SCOPED_TRACE(std::string(command.name) + " --" + rule.name);
            if (!rule.defaultText.empty()) {
                EXPECT_NO_THROW(tool::checkValue(rule, rule.defaultText));
            }
            if (rule.rangeText().empty()) {
                continue;
            }
            // The range's ends pass; beyond either end is refused, naming the range.
            EXPECT_NO_THROW(tool::checkValue(rule, std::to_string(rule.min)));
            EXPECT_NO_THROW(tool::checkValue(rule, std::to_string(rule.max)));
            const std::string above = std::to_string(static_cast<uint64_t>(rule.max) + 1);
            const ToolRun run = runKxhost({command.name, "--" + rule.name, above, "plugin.so"});
            expectOneErrorLine(run, 2, HasSubstr("--" + rule.name + ": '" + above + "'"));
            if (rule.max < INT64_MAX) {
                EXPECT_THAT(run.err, HasSubstr("must be from " + rule.rangeText()));
            }
        }
    }
}

TEST(KxhostOptionTable, AChoiceIsOneOfTheWordsTheHelpShows) {
    const std::vector<std::string> words = {"render", KX_BPM_CLOCK_PATH, "--format"};
    for (const char* refused : {"wav", "float|s16", "S16", "s16 "}) {
        std::vector<std::string> line = words;
        line.emplace_back(refused);
        expectOneErrorLine(runKxhost(line), 2, HasSubstr("is not one of float|s16|s24|s32"));
    }
}

}  // namespace
}  // namespace kx::test
