// Every way kxhost can be handed something it cannot use ends in one line on standard
// error that names the problem, and a non-zero exit; --help works for every command.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "tests/kxhost/test_modules.h"
#include "tests/kxhost/tool_process.h"

namespace kx::test {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

struct ErrorCase {
    std::vector<std::string> words;
    int status;
    std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << testing::PrintToString(c.words); }

// A short name for the test's line: its number, then each word (a file by its name) in
// letters and digits: "12_render_bpmclockso_divide_5".
std::string caseName(const testing::TestParamInfo<ErrorCase>& info) {
    std::string name = std::to_string(info.index);
    for (const std::string& word : info.param.words) {
        std::string part;
        for (const char c : std::filesystem::path(word).filename().string()) {
            if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
                part += c;
            }
        }
        if (!part.empty() && name.size() < 32) {
            name += '_';
            name.append(part, 0, 16);
        }
    }
    return name;
}

// A file of `bytes` named `name`, in a folder of its own.
std::string fileWith(const std::string& name, const std::string& bytes) {
    const std::string file = freshFolder("errors-" + name) + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

// `size` bytes that start with `start`, the rest zero.
std::string headerStartingWith(const std::string& start, std::size_t size) {
    std::string header(size, '\0');
    header.replace(0, start.size(), start);
    return header;
}

#if defined(_WIN32)
// A PE header (its offset at 0x3c, "PE\0\0", the machine) for `machine`, the rest empty.
std::string peHeaderFor(uint16_t machine) {
    std::string header = headerStartingWith("MZ", 512);
    header[0x3c] = 0x40;
    header.replace(0x40, 4, std::string("PE\0\0", 4));
    header[0x44] = static_cast<char>(machine & 0xffU);
    header[0x45] = static_cast<char>(machine >> 8U);
    return header;
}

// Files that are not loadable libraries here: text, a 64-bit PE library, a 32-bit one for
// ARM (machine 0x1c4), and the first bytes of a Linux library ("\177" is the ELF magic's
// first byte, 0x7f).
const std::string TextFile = fileWith("notes.dll", "these are notes, not a library\n");
const std::string WideFile = fileWith("wide.dll", peHeaderFor(0x8664));
const std::string ArmFile = fileWith("arm.dll", peHeaderFor(0x1c4));
const std::string ArmMessage = "a library for another processor (PE machine 0x1c4)";
const std::string OtherPlatformFile = fileWith("clock.so", headerStartingWith("\177ELF\1\1\1", 52));
const std::string OtherPlatformMessage =
    "a Linux library; on Windows the host loads a plug-in's Windows build";
#else
// Files that are not loadable libraries here: text, the start of a 64-bit ELF object, a
// 32-bit ELF header for ARM (machine 40), and the first bytes of a Windows library ("MZ",
// the rest of its header left empty). "\177" is the ELF magic's first byte, 0x7f.
const std::string TextFile = fileWith("notes.so", "these are notes, not a library\n");
const std::string WideFile = fileWith("wide.so", headerStartingWith("\177ELF\2\1\1", 64));
const std::string ArmFile = fileWith("arm.so", [] {
    std::string header = headerStartingWith("\177ELF\1\1\1", 52);
    header[16] = 3;  // a shared object
    header[18] = 40;
    return header;
}());
const std::string ArmMessage = "a library for another processor (ELF machine 40)";
const std::string OtherPlatformFile = fileWith("clock.dll", headerStartingWith("MZ", 64));
const std::string OtherPlatformMessage =
    "a Windows library; on Linux the host loads a plug-in's Linux build";
#endif
const std::string Folder = freshFolder("errors-folder" + LibrarySuffix);
// The first 3000 bytes of the clock.
const std::string CutShort = fileWith("cut" + LibrarySuffix, [] {
    std::ifstream clock(KX_BPM_CLOCK_PATH, std::ios::binary);
    std::string bytes(3000, '\0');
    clock.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}());

class KxhostErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(KxhostErrors, OneLineAndAnExitStatus) {
    const ToolRun run = runKxhost(GetParam().words);
    EXPECT_EQ(run.out, "");
    expectOneErrorLine(run, GetParam().status, HasSubstr(GetParam().message));
}

const std::string Clock = KX_BPM_CLOCK_PATH;
const std::string Panel = KX_PANEL_SWITCH_PATH;

INSTANTIATE_TEST_SUITE_P(
    Files, KxhostErrors,
    testing::Values(
        ErrorCase{{"info", "/nonexistent/clock.so"}, 1, "/nonexistent/clock.so: cannot load"},
        ErrorCase{{"info", ""}, 1, "kxhost: no plug-in named: the file name is empty"},
        ErrorCase{{"render", "/nonexistent/clock.so"}, 1, "/nonexistent/clock.so: cannot load"},
        ErrorCase{{"info", TextFile}, 1, TextFile + ": cannot load: not a library"},
        ErrorCase{{"info", WideFile},
                  1,
                  WideFile + ": cannot load: a 64-bit library; plug-ins are 32-bit x86"},
        ErrorCase{{"switch", WideFile}, 1, WideFile + ": cannot load: a 64-bit library"},
        ErrorCase{{"render", WideFile}, 1, WideFile + ": cannot load: a 64-bit library"},
        ErrorCase{{"info", ArmFile}, 1, ArmFile + ": cannot load: " + ArmMessage},
        ErrorCase{{"info", OtherPlatformFile},
                  1,
                  OtherPlatformFile + ": cannot load: " + OtherPlatformMessage},
        ErrorCase{{"info", KX_NO_ENTRY_MODULE_PATH},
                  1,
                  std::string(KX_NO_ENTRY_MODULE_PATH) +
                      ": a library but not a plug-in: it exports neither 'main'"},
        ErrorCase{{"info", KX_SPLIT_HALF_MODULE_PATH},
                  1,
                  std::string(KX_SPLIT_HALF_MODULE_PATH) +
                      ": exports 'getModuleProperties' but not 'makeModule'"},
        ErrorCase{{"render", Panel}, 1, Panel + ": a split plug-in; render runs single-part"},
        ErrorCase{{"switch", Clock}, 1, Clock + ": a single-part plug-in; switch drives split"},
        ErrorCase{{"render", KX_PROBE_MODULE_PATH}, 1, "has no audio output to render"},
        ErrorCase{
            {"render", Clock, "--out", "/proc/kxhost-out"}, 1, "/proc/kxhost-out: cannot make"},
        // A folder is named as one, before the loader would call it no library.
        ErrorCase{{"info", Folder}, 1, Folder + ": is a directory, not a plug-in"},
        ErrorCase{{"render", Folder}, 1, Folder + ": is a directory"},
        ErrorCase{{"switch", Folder}, 1, Folder + ": is a directory"},
        ErrorCase{{"validate", Folder}, 1, Folder + ": is a directory"},
        // A library cut short would be mapped past its end, a bus error inside the loader.
        ErrorCase{{"info", CutShort},
                  1,
                  CutShort + ": cannot load: truncated (3000 bytes; its headers reach "},
        ErrorCase{{"render", CutShort}, 1, CutShort + ": cannot load: truncated"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    CommandLines, KxhostErrors,
    testing::Values(
        ErrorCase{{"dance"}, 2, "unknown command 'dance'"},
        // Values no transport can hold are refused before the render.
        ErrorCase{
            {"render", Clock, "--jump-at", "1:1e300"}, 2, "'1:1e300': the beat is beyond 2^53"},
        ErrorCase{{"render", Clock, "--jump-at", "1:-1e17"}, 2, "the beat is beyond 2^53"},
        ErrorCase{{"render", Clock, "--tempo", "1e30"},
                  2,
                  "--tempo: '1e30' would carry the beat past 2^53"},
        ErrorCase{{"render", Clock, "--tempo-at", "1:1e30"}, 2, "--tempo-at: '1:1e30' would carry"},
        ErrorCase{{"render", Clock, "--seconds", "100000"}, 2, "more than 4 GB"},
        ErrorCase{{"render", Clock, "--seconds", "0.00001"},
                  2,
                  "--seconds: '0.00001' is shorter than one sample at 44100 Hz"},
        ErrorCase{{"render", Clock, "--seconds", "0s"}, 2, "--seconds: '0s' must be above 0"},
        ErrorCase{{"render", Clock, "--seconds", "16b", "--stopped"},
                  2,
                  "--seconds: '16b': beat 16 is never reached"},
        ErrorCase{{"render", Clock, "-o", ""}, 2, "--out needs a value, not an empty one"},
        ErrorCase{{"render", Clock, "--out="}, 2, "--out needs a value"},
        // One pin is set before the first sample by one option.
        ErrorCase{{"render", Clock, "--divide", "4", "--set", "Pulse Divide=8"},
                  2,
                  "--set: 'Pulse Divide=8': Pulse Divide is set already by --divide: '4'"},
        ErrorCase{{"render", KX_GAIN_MODULE_PATH, "--set", "Gain=1", "--set", "Gain=2"},
                  2,
                  "--set: 'Gain=2': Gain is set already by --set: 'Gain=1'"},
        ErrorCase{
            {"render", Clock, "--seed", "-1"}, 2, "--seed: '-1' must be from 0 to 4294967295"},
        ErrorCase{{"list", "/nonexistent/plugins"}, 1, "/nonexistent/plugins: no such folder"},
        ErrorCase{{"info"}, 2, "info takes one plug-in"},
        ErrorCase{{"info", Clock, Clock}, 2, "info takes one plug-in"},
        ErrorCase{{"info", Clock, "--yaml"}, 2, "unknown option '--yaml'"},
        ErrorCase{{"info", "-x", Clock}, 2, "unknown option '-x'"},
        ErrorCase{{"render", Clock, "-z"}, 2, "unknown option '-z'"},
        ErrorCase{{"render", Clock, "--seconds"}, 2, "--seconds needs a value"},
        ErrorCase{{"-x", "info", Clock}, 2, "unknown option '-x'"},
        ErrorCase{{"help", "dance"}, 2, "unknown command 'dance'"},
        // After -- every word is a plug-in, even one that looks like an option.
        ErrorCase{{"info", "--", "-h"}, 1, "-h: cannot load"},
        ErrorCase{{"render"}, 2, "render takes one plug-in"},
        ErrorCase{{"render", Clock, "--divide", "5"}, 2, "'5' is not a choice of Pulse Divide"},
        ErrorCase{{"render", Clock, "--block-size", "0"}, 2, "--block-size: '0' must be from 1"},
        ErrorCase{{"render", Clock, "--tempo", "fast"}, 2, "--tempo: 'fast' is not a number"},
        ErrorCase{{"render", Clock, "--start-at", "12"}, 2, "not before the end of the render"},
        ErrorCase{{"render", Clock, "--jump-at", "2"}, 2, "'2' is not TIME:BEAT"},
        ErrorCase{{"switch"}, 2, "switch takes a plug-in"},
        ErrorCase{{"switch", Panel, "7"}, 2, "press '7': not a switch from 1 to 6"},
        ErrorCase{{"switch", Panel, "pin:x"}, 2, "press 'pin:x'"},
        ErrorCase{{"switch", Panel, "--restore", "1,0"}, 2, "gives 2 values for 6 switch inputs"},
        ErrorCase{{"switch", Panel, "--restore", "1,on,0,0,0,0"}, 2, "'on' is not a number"},
        // A switch input's value is a number from 0 to 1, as every option's number is finite.
        ErrorCase{{"switch", Panel, "--restore", "1,nan,0,0,0,0"}, 2, "'nan' is not a number"},
        ErrorCase{{"switch", Panel, "--restore", "1,1.5,0,0,0,0"}, 2, "'1.5' must be from 0 to 1"},
        ErrorCase{
            {"switch", Panel, "--restore", "-0.1,0,0,0,0,0"}, 2, "'-0.1' must be from 0 to 1"}));

// Output that cannot be written and input that cannot be read are failures, named once.
TEST(KxhostStreams, AFullDiskAndAnUnreadableInputAreFailures) {
    const std::string folder = freshFolder("streams");
    std::ofstream(folder + "/in") << "2\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"info", Clock}, "standard output: cannot write: no space left on device"},
        {{"info", "--json", Clock}, "standard output: cannot write: no space left on device"},
        {{"info", Panel}, "standard output: cannot write: no space left on device"},
        {{"switch", Panel, "3"}, "standard output: cannot write: no space left on device"},
        {{"switch", Panel}, "standard output: cannot write: no space left on device"},
        {{"render", Clock, "--seconds", "1", "--no-picture", "-o", folder},
         "standard output: cannot write: no space left on device"},
        {{"render", Clock, "--seconds", "1", "--no-picture", "--json", "-o", folder},
         "standard output: cannot write: no space left on device"},
        {{"--help"}, "standard output: cannot write: no space left on device"},
    };
    for (const auto& [words, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(words));
        expectOneErrorLine(runKxhostOn(words, folder + "/in", "/dev/full"), 1,
                           StartsWith("kxhost: " + message));
    }
    // A folder as standard input cannot be read: not the end of the presses.
    const ToolRun unreadable = runKxhostOn({"switch", Panel}, folder, folder + "/out");
    EXPECT_EQ(unreadable.status, 1);
#if defined(_WIN32)  // Windows' read of a folder's handle fails as a call it does not take
    EXPECT_EQ(unreadable.err, "kxhost: standard input: cannot read: invalid argument\n");
#else
    EXPECT_EQ(unreadable.err, "kxhost: standard input: cannot read: is a directory\n");
#endif
    std::filesystem::remove_all(folder);
}

TEST(KxhostLoadErrors, NameTheFileOnce) {
    // The loader's own message starts with the file too; kxhost says it once. (On Windows
    // the headers that reach furthest are the DOS header's 64 bytes.)
#if defined(_WIN32)
    const std::string truncated = fileWith("short.dll", "MZ\1\1\1\1\1");
    const std::string reach = "64";
    // A folder in the current one: the test's temporary folder may be on another drive.
    const std::string relative = "kxhost-short-" + std::to_string(ownProcessId()) + "/short.dll";
    std::filesystem::create_directories(std::filesystem::path(relative).parent_path());
    std::filesystem::copy_file(truncated, relative);
#else
    const std::string truncated = fileWith("short.so", "\177ELF\1\1\1");
    const std::string reach = "52";
    const std::string relative = std::filesystem::relative(truncated).string();
#endif
    const std::pair<std::string, std::string> cases[] = {
        {"/nonexistent/clock.so",
         "kxhost: /nonexistent/clock.so: cannot load: No such file or directory\n"},
        {truncated, "kxhost: " + truncated +
                        ": cannot load: truncated (7 bytes; its headers reach " + reach + ")\n"},
        {relative, "kxhost: " + relative + ": cannot load: truncated (7 bytes; its headers reach " +
                       reach + ")\n"},
    };
    for (const auto& [file, message] : cases) {
        EXPECT_EQ(runKxhost({"info", file}).err, message);
    }
    std::filesystem::remove_all(std::filesystem::path(truncated).parent_path());
#if defined(_WIN32)
    std::filesystem::remove_all(std::filesystem::path(relative).parent_path());
#endif
}

#if defined(_WIN32)
// Windows has no gnuplot of its own: the picture is optional, and a render without gnuplot
// on the path writes the rest and its script, and says the picture is not drawn.
TEST(KxhostToolErrors, AMissingGnuplotIsNamedAndTheRestIsWritten) {
    const std::string folder = freshFolder("no-gnuplot");
    const ToolRun run =
        runKxhost({"render", Clock, "-o", folder, "--seconds", "2"}, "", {"PATH=/nonexistent"});
    expectOneErrorLine(
        run, 0,
        testing::Eq("kxhost: warning: gnuplot is not installed: " +
                    inFolder(folder, "bpm_clock.png") + " is not drawn; its script is written"));
    for (const char* name : {"bpm_clock.wav", "bpm_clock-edges.csv", "bpm_clock.gp"}) {
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/bpm_clock.png"));
    std::filesystem::remove_all(folder);
}
#else
TEST(KxhostToolErrors, GnuplotsMessageFollowsKxhostsLine) {
    // A gnuplot that fails as gnuplot does, with a message naming the line.
    const std::string folder = freshFolder("gnuplot-fails");
    const std::string bin = folder + "/bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin + "/gnuplot") << "#!/bin/sh\necho 'line 3: cannot open' >&2\nexit 1\n";
    std::filesystem::permissions(bin + "/gnuplot", std::filesystem::perms::owner_all);
    const ToolRun run = runKxhost({"render", Clock, "-o", folder, "--seconds", "2"}, "",
                                  {"PATH=" + bin + ":/usr/bin:/bin"});
    expectOneErrorLine(run, 1,
                       StartsWith("kxhost: cannot draw the picture: gnuplot failed on " + folder +
                                  "/bpm_clock.gp: line 3: cannot open; no file was put in place"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/bpm_clock.wav"));
    std::filesystem::remove_all(folder);
}

TEST(KxhostToolErrors, AMissingGnuplotIsNamedByItsPackage) {
    const std::string folder = freshFolder("no-gnuplot");
    const ToolRun run =
        runKxhost({"render", Clock, "-o", folder, "--seconds", "2"}, "", {"PATH=/nonexistent"});
    expectOneErrorLine(run, 1,
                       HasSubstr("gnuplot is not installed (the Debian package gnuplot-nox has "
                                 "it; --no-picture renders without it)"));
    std::filesystem::remove_all(folder);
}
#endif

TEST(KxhostHelp, EveryCommandExplainsItself) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--help"}, "usage: kxhost COMMAND"},
        {{"-h"}, "usage: kxhost COMMAND"},
        {{"help"}, "usage: kxhost COMMAND"},
        {{"help", "help"}, "usage: kxhost COMMAND"},
        {{"info", "--help"}, "usage: kxhost info PLUGIN"},
        {{"info", "-h"}, "usage: kxhost info PLUGIN"},
        {{"info", Clock, "-h"}, "usage: kxhost info PLUGIN"},
        {{"help", "info"}, "usage: kxhost info PLUGIN"},
        {{"render", "--help"}, "usage: kxhost render PLUGIN"},
        {{"render", "-h"}, "usage: kxhost render PLUGIN"},
        {{"help", "render"}, "usage: kxhost render PLUGIN"},
        {{"switch", "--help"}, "usage: kxhost switch PLUGIN"},
        {{"switch", "-h"}, "usage: kxhost switch PLUGIN"},
        {{"help", "switch"}, "usage: kxhost switch PLUGIN"},
        {{"help", "list"}, "usage: kxhost list [--json] [DIR ...]"},
        {{"list", "-h"}, "usage: kxhost list [--json] [DIR ...]"},
        {{"help", "validate"}, "usage: kxhost validate PLUGIN"},
        {{"--version"}, "kxhost " KX_PROJECT_VERSION "\n"},
    };
    for (const auto& [words, usage] : cases) {
        const ToolRun run = runKxhost(words);
        EXPECT_EQ(run.status, 0) << usage;
        EXPECT_THAT(run.out, StartsWith(usage));
        EXPECT_EQ(run.err, "");
    }
    // Without a command the usage goes to standard error, as a failure.
    const ToolRun bare = runKxhost({});
    EXPECT_EQ(bare.status, 2);
    EXPECT_THAT(bare.err, StartsWith("usage: kxhost COMMAND"));
}

}  // namespace
}  // namespace kx::test
