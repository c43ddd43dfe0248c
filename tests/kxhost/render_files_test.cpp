// kxhost render loses nothing: every file is whole or not there; a render that fails leaves
// the earlier files as they were; one interrupted or taken down by its plug-in leaves
// readable files of every block before; two renders never write into one folder at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
#endif

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "tests/kxhost/test_modules.h"
#include "tests/kxhost/text_patterns.h"
#include "tests/kxhost/tool_process.h"
#include "tests/kxhost/wav_files.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

const std::string Clock = KX_BPM_CLOCK_PATH;
const std::string Gain = KX_GAIN_MODULE_PATH;
const std::string GainName = std::filesystem::path(Gain).stem().string();

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every file of a folder, by name, with its bytes.
std::map<std::string, std::string> filesOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename() != ".kxhost-render.lock") {
            files[entry.path().filename().string()] = contents(entry.path().string());
        }
    }
    return files;
}

// An edge CSV whose every row is whole: four fields and a line end. Returns the rows' samples.
std::vector<int64_t> wholeCsvRows(const std::string& path) {
    const std::string text = contents(path);
    std::vector<int64_t> samples;
    EXPECT_FALSE(text.empty()) << path;
    EXPECT_EQ(text.back(), '\n') << path;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "sample,edge,host_beat,phase_error");
    while (std::getline(lines, line)) {
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 3) << line;
        EXPECT_THAT(line, MatchesPattern("[0-9]+,(rising|falling),[-0-9.]+,[-0-9.]*")) << line;
        samples.push_back(std::stoll(line));
    }
    return samples;
}

// Waits until the render under way has written `bytes` of the staged file of `target`:
// what it stops in the middle of is then a render that has begun.
void waitForStaged(const std::string& folder, const std::string& target, uintmax_t bytes) {
    for (int tries = 0; tries < 3000; ++tries) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            std::error_code error;
            if (name.starts_with("." + target + ".kxhost-") &&
                fs::file_size(entry.path(), error) >= bytes && !error) {
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the render never got going in " << folder;
}

bool noStagedFileIn(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().ends_with(".part")) {
            return false;
        }
    }
    return true;
}

// A WAV file of one channel at `rate`.
void writeMono(const std::string& path, int rate) {
    writeFloatWav(path, rate, 1, std::vector<float>(1000, 0.25f));
}

// A render that fails, before it starts or while it writes, leaves the files of the render
// before it byte for byte, and no temporary file.
TEST(KxhostRenderFiles, ARenderThatFailsLeavesTheEarlierFilesAsTheyWere) {
    const std::string folder = freshFolder("keep");
    writeMono(folder + "/at22k.wav", 22050);
    struct Case {
        std::vector<std::string> first;
        std::vector<std::string> second;
        long fileBytes;  // the second run's file limit, 0 for none
        std::string message;
    };
    const Case cases[] = {
        {{"render", Gain, "--input", "In=sine:441", "--seconds", "1"},
         {"render", Gain, "--input", "In=" + folder + "/at22k.wav", "--seconds", "1"},
         0,
         "samples per second"},
#if !defined(_WIN32)  // Windows has no limit on the size of a process's files
        {{"render", Clock, "--seconds", "3", "--start-at", "0.5"},
         {"render", Clock, "--seconds", "3", "--start-at", "0.5", "--tempo", "90"},
         200000,
         "bpm_clock.wav: cannot write"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.second));
        const std::string out = folder + "/out";
        fs::remove_all(out);
        std::vector<std::string> first = c.first;
        first.insert(first.end(), {"-o", out});
        ASSERT_EQ(runKxhost(first).status, 0);
        const std::map<std::string, std::string> before = filesOf(out);
        std::vector<std::string> second = c.second;
        second.insert(second.end(), {"-o", out});
#if defined(_WIN32)
        const ToolRun failed = runKxhost(second);
#else
        const ToolRun failed =
            c.fileBytes > 0 ? runKxhostWithFileLimit(second, c.fileBytes) : runKxhost(second);
#endif
        expectOneErrorLine(failed, 1, HasSubstr(c.message));
        EXPECT_EQ(filesOf(out), before);
    }
    fs::remove_all(folder);
}

// The files of an earlier render that this one does not make go, so that no file names one
// that is not there: the picture and its script after a render without them.
TEST(KxhostRenderFiles, AnEarlierRendersOtherFilesGoWithIt) {
    const std::string folder = freshFolder("stale");
    ASSERT_EQ(runKxhost({"render", Clock, "-o", folder, "--seconds", "3"}).status, 0);
#if defined(_WIN32)  // without gnuplot on the path: the script alone
    ASSERT_TRUE(fs::exists(folder + "/bpm_clock.gp"));
#else
    ASSERT_TRUE(fs::exists(folder + "/bpm_clock.png"));
#endif
    ASSERT_EQ(runKxhost({"render", Clock, "-o", folder, "--seconds", "3", "--no-picture"}).status,
              0);
    EXPECT_TRUE(fs::exists(folder + "/bpm_clock.wav"));
    EXPECT_TRUE(fs::exists(folder + "/bpm_clock-edges.csv"));
    EXPECT_FALSE(fs::exists(folder + "/bpm_clock.png"));
    EXPECT_FALSE(fs::exists(folder + "/bpm_clock.gp"));
    // The gain module makes no pulse train: no edge CSV at the name it is given either.
    ASSERT_EQ(runKxhost({"render", Gain, "-o", folder, "--seconds", "1", "--no-picture", "--csv",
                         folder + "/bpm_clock-edges.csv"})
                  .status,
              0);
    EXPECT_TRUE(fs::exists(folder + "/" + GainName + ".wav"));
    EXPECT_FALSE(fs::exists(folder + "/bpm_clock-edges.csv"));
    EXPECT_TRUE(noStagedFileIn(folder));
    fs::remove_all(folder);
}

// --wav and --csv name the files; -n refuses to replace one.
TEST(KxhostRenderFiles, TheFilesCanBeNamedAndKept) {
    const std::string folder = freshFolder("named");
    const std::vector<std::string> render = {"render",       Clock, "--seconds", "3",
                                             "--no-picture", "-o",  folder};
    std::vector<std::string> named = render;
    named.insert(named.end(), {"--wav", folder + "/sub/take.wav", "--csv", folder + "/t.csv"});
    const ToolRun run = runKxhost(named);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readWav(folder + "/sub/take.wav").frames, 3 * 44100);
    EXPECT_GT(wholeCsvRows(folder + "/t.csv").size(), 4u);
    EXPECT_THAT(run.out, HasSubstr(folder + "/sub/take.wav  (3 channels"));
    EXPECT_FALSE(fs::exists(folder + "/bpm_clock.wav"));

    std::vector<std::string> keep = named;
    keep.push_back("-n");
    const std::string before = contents(folder + "/t.csv");
    expectOneErrorLine(runKxhost(keep), 1, HasSubstr(folder + "/sub/take.wav: exists"));
    EXPECT_EQ(contents(folder + "/t.csv"), before);

    std::vector<std::string> twice = render;
    twice.insert(twice.end(), {"--wav", folder + "/x", "--csv", folder + "/./x"});
    expectOneErrorLine(runKxhost(twice), 2, HasSubstr("two of the render's files"));
    fs::remove_all(folder);
}

#if !defined(_WIN32)
// A signal stops the render at a block boundary: the WAV and the CSV hold every block so
// far, read back whole, and the line says how far; the status is the shell's for the signal.
// Nothing of the render's outlives it.
TEST(KxhostRenderFiles, AnInterruptedRenderLeavesReadableFiles) {
    const std::pair<int, int> signals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& [signal, status] : signals) {
        SCOPED_TRACE(signal);
        const std::string folder = freshFolder("interrupted");
        RunningTool tool = startKxhost({"render", Clock, "-o", folder, "--seconds", "3600",
                                        "--start-at", "0", "--no-picture", "--quiet"});
        waitForStaged(folder, "bpm_clock.wav", 2u << 20);
        const int group = tool.pid;
        kill(tool.pid, signal);
        const ToolRun run = waitForKxhost(tool);
        EXPECT_EQ(run.status, status);
        const WavContents wav = readWav(folder + "/bpm_clock.wav");
        ASSERT_GT(wav.frames, 0);
        EXPECT_EQ(wav.channels, 3);
        EXPECT_EQ(wav.frames % 64, 0);
        char line[128];
        const double seconds = static_cast<double>(wav.frames) / 44100.0;
        std::snprintf(line, sizeof line,
                      "kxhost: interrupted at %.2f s; the files hold 0 to %.2f s\n", seconds,
                      seconds);
        EXPECT_EQ(run.err, line);
        const std::vector<int64_t> edges = wholeCsvRows(folder + "/bpm_clock-edges.csv");
        ASSERT_FALSE(edges.empty());
        EXPECT_LT(edges.back(), wav.frames);
        EXPECT_GT(edges.back(), wav.frames - 44100);
        EXPECT_TRUE(noStagedFileIn(folder));
        // The render's child went with it.
        EXPECT_NE(kill(-group, 0), 0);
        fs::remove_all(folder);
    }
}

// Ctrl-C reaches gnuplot too, while it draws: the render's other files go in place without
// the picture, and the earlier picture, which no longer fits them, goes.
TEST(KxhostRenderFiles, ACtrlCWhileThePictureIsDrawnKeepsTheOtherFiles) {
    const std::string folder = freshFolder("ctrl-c-picture");
    const std::string bin = folder + "/bin";
    fs::create_directories(bin);
    std::ofstream(bin + "/gnuplot") << "#!/bin/sh\nexec sleep 30\n";
    fs::permissions(bin + "/gnuplot", fs::perms::owner_all);
    const std::string out = folder + "/out";
    fs::create_directories(out);
    std::ofstream(out + "/bpm_clock.png") << "an earlier picture";
    RunningTool tool = startKxhost({"render", Clock, "-o", out, "--seconds", "2", "--quiet"},
                                   {"PATH=" + bin + ":/usr/bin:/bin"});
    waitForStaged(out, "run-bpm_clock.gp", 1);
    kill(-tool.pid, SIGINT);  // as a terminal sends it: to every process of the group
    const ToolRun run = waitForKxhost(tool);
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(run.err, "kxhost: interrupted at 2.00 s; the files hold 0 to 2.00 s\n");
    EXPECT_EQ(readWav(out + "/bpm_clock.wav").frames, 2 * 44100);
    EXPECT_FALSE(wholeCsvRows(out + "/bpm_clock-edges.csv").empty());
    EXPECT_FALSE(fs::exists(out + "/bpm_clock.png"));
    EXPECT_FALSE(fs::exists(out + "/bpm_clock.gp"));
    EXPECT_TRUE(noStagedFileIn(out));
    fs::remove_all(folder);
}

#endif
// (On Windows Ctrl-C and Ctrl-Break come to kxhost.exe through its console, which Wine
// cannot press a key on: GenerateConsoleCtrlEvent fails there. Ending it outright can be
// tested.)

// kxhost killed outright takes its child with it (on Windows the job it made for it closes);
// what they left half written is not put in place, and the next render into the folder
// clears it away.
TEST(KxhostRenderFiles, AKilledRenderLeavesNoProcessAndNoFileInPlace) {
    const std::string folder = freshFolder("killed");
    RunningTool tool = startKxhost(
        {"render", Clock, "-o", folder, "--seconds", "3600", "--no-picture", "--quiet"});
    waitForStaged(folder, "bpm_clock.wav", 1u << 20);
    EXPECT_FALSE(killOutrightLeavesAProcess(tool)) << "the render's child outlived kxhost";
    EXPECT_FALSE(fs::exists(folder + "/bpm_clock.wav"));
    EXPECT_FALSE(noStagedFileIn(folder));
    ASSERT_EQ(runKxhost({"render", Clock, "-o", folder, "--seconds", "1", "--no-picture"}).status,
              0);
    EXPECT_TRUE(noStagedFileIn(folder));
    fs::remove_all(folder);
}

// The plug-in crashes at sample 4096: the files hold the 64 blocks before, whole, in every
// sample format, and the earlier render's picture, which this one did not make, is gone with
// the rest.
TEST(KxhostRenderFiles, APluginThatCrashesLeavesTheBlocksBefore) {
    const std::string module = testModule("crashing_process_segfault");
    for (const char* format : {"float", "s16", "s24", "s32"}) {
        SCOPED_TRACE(format);
        const std::string folder = freshFolder("crashed");
        std::ofstream(folder + "/crashing_process_segfault.png") << "an earlier picture";
        const ToolRun run = runKxhost(
            {"render", module, "-o", folder, "--seconds", "10", "--no-picture", "--format", format},
            "", {"ASAN_OPTIONS=handle_segv=0:detect_leaks=0"});
        expectOneErrorLine(run, 1, testing::EndsWith("at sample 4096; the files hold 0 to 0.09 s"));
        const WavContents wav = readWav(folder + "/crashing_process_segfault.wav");
        ASSERT_EQ(wav.frames, 4096);
        for (std::size_t i = 0; i < 4096; ++i) {
            ASSERT_NEAR(wav.samples[i], (i / 64) % 2 == 1 ? 0.5f : 0.0f, 1e-4f) << i;
        }
        const std::vector<int64_t> edges =
            wholeCsvRows(folder + "/crashing_process_segfault-edges.csv");
        EXPECT_EQ(edges.size(), 63u);  // every 64 samples from 64 to 4032
        EXPECT_FALSE(fs::exists(folder + "/crashing_process_segfault.png"));
        EXPECT_TRUE(noStagedFileIn(folder));
        fs::remove_all(folder);
    }
}

// While one render writes into a folder, a second one is refused with one line naming the
// first, and the first's files are its own: interrupted, it puts its blocks in place; on
// Windows, ended outright (Wine has no key to press on its console), none.
TEST(KxhostRenderFiles, OneRenderWritesIntoAFolderAtATime) {
    const std::string folder = freshFolder("busy");
    RunningTool first = startKxhost({"render", Clock, "-o", folder, "--seconds", "3600",
                                     "--start-at", "0", "--no-picture", "--quiet"});
    waitForStaged(folder, "bpm_clock.wav", 1u << 20);
    const ToolRun second = runKxhost({"render", Clock, "-o", folder, "--seconds", "2",
                                      "--no-picture", "--wav", folder + "/other.wav"});
    expectOneErrorLine(second, 1,
                       MatchesPattern("kxhost: " + folder +
                                      ": in use by the render of process [0-9]+ \\(kxhost render " +
                                      Clock + "\\); one render writes into a folder at a time"));
    EXPECT_FALSE(fs::exists(folder + "/other.wav"));
#if defined(_WIN32)
    TerminateProcess(static_cast<HANDLE>(first.process), 9);
    EXPECT_EQ(waitForKxhost(first).status, 9);
    EXPECT_FALSE(fs::exists(folder + "/bpm_clock.wav"));
    EXPECT_FALSE(noStagedFileIn(folder));
#else
    kill(first.pid, SIGINT);
    EXPECT_EQ(waitForKxhost(first).status, 130);
    const WavContents wav = readWav(folder + "/bpm_clock.wav");
    EXPECT_GT(wav.frames, 0);
    EXPECT_EQ(wav.frames % 64, 0);
#endif
    fs::remove_all(folder);
}

// An hour at 900 beats per minute with 24 pulses a beat: 2.6 million edges, each measured,
// written and counted, in memory that does not grow with them. (At 8 kHz, so that the test
// writes 440 MB rather than 2 GB; the edges are as many at any rate.)
TEST(KxhostRenderFiles, MemoryDoesNotGrowWithTheLength) {
#if defined(KX_SANITIZED)
    GTEST_SKIP() << "the sanitizers' own memory is no measure of kxhost's";
#endif
    const std::string folder = freshFolder("hour");
    RunningTool tool =
        startKxhost({"render", Clock, "-o", folder, "-r", "8000", "--seconds", "3600", "--tempo",
                     "900", "--divide", "24", "--start-at", "0", "--no-picture", "--json"});
    const ToolRun run = waitForKxhost(tool);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NEAR(nlohmann::json::parse(run.out)["edges"].get<double>(), 2 * 24 * 15 * 3600, 100);
    EXPECT_LT(run.maxResidentKb, 32 * 1024);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace kx::test
