// kxhost render end to end: the WAV it writes holds, sample for sample, what the reference
// host's instance produces when driven by hand through the same scenario; the CSV lists
// that run's edges at the host's beat positions; the picture is a PNG.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/clock_analysis/pulse_edges.h"
#include "host/run/single_part_host.h"
#include "tests/kxhost/json_keys.h"
#include "tests/kxhost/tool_process.h"
#include "tests/support/block_edges.h"
#include "tests/support/plugins.h"

namespace kx::test {
namespace {

using Change = host::Transport::Change;
using testing::HasSubstr;

// 48000 samples per second in blocks of 100; playing from 0.5 s at 130 beats per minute,
// a jump to beat 7.25 at 1.5 s, 100 beats per minute from 2 s, divide 8 and then 3 from a
// sample inside a block.
const std::vector<std::string> Scenario = {
    "--sample-rate", "48000",    "--block-size", "100",   "--seconds",   "3",
    "--tempo",       "130",      "--divide",     "8",     "--start-at",  "0.5",
    "--jump-at",     "1.5:7.25", "--tempo-at",   "2:100", "--divide-at", "2.505:3"};
constexpr int64_t Length = 144000;
constexpr int64_t StartAt = 24000;
constexpr int64_t JumpAt = 72000;
constexpr int64_t TempoAt = 96000;
constexpr int64_t DivideAt = 120240;

// The host's beat position in the scenario, worked out from its changes.
double scenarioBeat(int64_t sample) {
    const double fast = 130.0 / (60.0 * 48000.0);
    const double slow = 100.0 / (60.0 * 48000.0);
    if (sample < StartAt) {
        return 0.0;
    }
    if (sample < JumpAt) {
        return static_cast<double>(sample - StartAt) * fast;
    }
    if (sample < TempoAt) {
        return 7.25 + static_cast<double>(sample - JumpAt) * fast;
    }
    return 7.25 + static_cast<double>(TempoAt - JumpAt) * fast +
           static_cast<double>(sample - TempoAt) * slow;
}

// The scenario driven by hand through the host library's instance.
std::vector<std::vector<float>> driveByHand() {
    host::SinglePartInstance instance(bpmClock());
    instance.setSampleRate(48000.0f);
    instance.setBlockSize(100);
    instance.open();
    instance.setPinNow(3, 8);
    host::Transport& transport = instance.transport();
    transport.setTempo(130.0);
    transport.schedule({StartAt, Change::Start});
    transport.schedule({JumpAt, Change::Jump, 7.25});
    transport.schedule({TempoAt, Change::Tempo, 100.0});
    std::vector<std::vector<float>> outputs(3);
    for (int64_t first = 0; first < Length; first += 100) {
        if (first <= DivideAt && DivideAt < first + 100) {
            instance.setPin(3, 3, static_cast<uint32_t>(DivideAt));
        }
        instance.process(0, 100);
        for (int32_t pin = 0; pin < 3; ++pin) {
            const auto block = instance.output(pin);
            outputs[static_cast<std::size_t>(pin)].insert(
                outputs[static_cast<std::size_t>(pin)].end(), block.begin(), block.end());
        }
    }
    return outputs;
}

struct CsvRow {
    int64_t sample;
    std::string edge;
    double hostBeat;
    std::string phaseError;
};

std::vector<CsvRow> readCsv(const std::string& path, std::string& header) {
    std::ifstream file(path);
    std::getline(file, header);
    std::vector<CsvRow> rows;
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        std::string sample;
        std::string beat;
        CsvRow row;
        std::getline(fields, sample, ',');
        std::getline(fields, row.edge, ',');
        std::getline(fields, beat, ',');
        std::getline(fields, row.phaseError);
        row.sample = std::stoll(sample);
        row.hostBeat = std::stod(beat);
        rows.push_back(row);
    }
    return rows;
}

class KxhostRender : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new std::string(freshFolder("render"));
        std::vector<std::string> words = {"render", KX_BPM_CLOCK_PATH, "--out", *folder_};
        words.insert(words.end(), Scenario.begin(), Scenario.end());
        run_ = new ToolRun(runKxhost(words));
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*folder_);
        delete folder_;
        delete run_;
    }
    static std::string file(const std::string& name) { return *folder_ + "/" + name; }

    static std::string* folder_;
    static ToolRun* run_;
};

std::string* KxhostRender::folder_ = nullptr;
ToolRun* KxhostRender::run_ = nullptr;

TEST_F(KxhostRender, TheWavHoldsWhatTheHostsInstanceProduced) {
    ASSERT_EQ(run_->status, 0) << run_->err;
    SF_INFO format{};
    SNDFILE* wav = sf_open(file("bpm_clock.wav").c_str(), SFM_READ, &format);
    ASSERT_NE(wav, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(format.channels, 3);
    EXPECT_EQ(format.samplerate, 48000);
    EXPECT_EQ(format.frames, Length);
    EXPECT_EQ(format.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
    std::vector<float> frames(static_cast<std::size_t>(Length) * 3);
    EXPECT_EQ(sf_readf_float(wav, frames.data(), Length), Length);
    sf_close(wav);

    const std::vector<std::vector<float>> expected = driveByHand();
    for (std::size_t channel = 0; channel < 3; ++channel) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(Length); ++i) {
            differing += frames[i * 3 + channel] != expected[channel][i] ? 1U : 0U;
        }
        EXPECT_EQ(differing, 0u) << "channel " << channel;
    }
    // Tempo Out carries 13 at 130 beats per minute, Transport Run 1 at the end.
    EXPECT_EQ(frames[1], 13.0f);
    EXPECT_EQ(frames.back(), 1.0f);
}

// The channels are a module's outputs, not loudspeakers: WAVE_FORMAT_EXTENSIBLE with a channel
// mask of none, 32-bit float samples.
TEST_F(KxhostRender, TheWavIsExtensibleWithoutLoudspeakerPositions) {
    ASSERT_EQ(run_->status, 0) << run_->err;
    std::ifstream wav(file("bpm_clock.wav"), std::ios::binary);
    std::string head(200, '\0');
    wav.read(head.data(), static_cast<std::streamsize>(head.size()));
    const std::size_t fmt = head.find("fmt ");
    ASSERT_NE(fmt, std::string::npos);
    auto word = [&head](std::size_t at, std::size_t bytes) {
        uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            value |= static_cast<uint32_t>(static_cast<unsigned char>(head[at + i])) << (8 * i);
        }
        return value;
    };
    const std::size_t body = fmt + 8;
    EXPECT_EQ(word(fmt + 4, 4), 40u);    // the extensible format's chunk size
    EXPECT_EQ(word(body, 2), 0xFFFEu);   // WAVE_FORMAT_EXTENSIBLE
    EXPECT_EQ(word(body + 2, 2), 3u);    // channels
    EXPECT_EQ(word(body + 14, 2), 32u);  // bits per sample
    EXPECT_EQ(word(body + 16, 2), 22u);  // the extension's size
    EXPECT_EQ(word(body + 18, 2), 32u);  // valid bits
    EXPECT_EQ(word(body + 20, 4), 0u);   // channel mask: none
    EXPECT_EQ(word(body + 24, 4), 3u);   // sub-format: IEEE float
}

TEST_F(KxhostRender, TheCsvListsEveryEdgeAtTheHostsBeat) {
    ASSERT_EQ(run_->status, 0) << run_->err;
    std::string header;
    const std::vector<CsvRow> rows = readCsv(file("bpm_clock-edges.csv"), header);
    EXPECT_EQ(header, "sample,edge,host_beat,phase_error");

    const std::vector<host::PulseEdge> edges = edgesOf(driveByHand()[0]);
    ASSERT_EQ(rows.size(), edges.size());
    ASSERT_GT(rows.size(), 50u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("edge at " + std::to_string(rows[i].sample));
        EXPECT_EQ(rows[i].sample, edges[i].sample);
        EXPECT_EQ(rows[i].edge, edges[i].rising ? "rising" : "falling");
        EXPECT_NEAR(rows[i].hostBeat, scenarioBeat(rows[i].sample), 1e-8);
        // Blocks are shorter than a half period, so while the transport plays every edge
        // is the first of its stretch: a correction. Before the start there is none.
        if (rows[i].sample < StartAt) {
            EXPECT_EQ(rows[i].phaseError, "");
        } else {
            // The error leads from the edge's place to the host's position: stepping back
            // by it from the host's beat lands on the edge's grid, a falling edge on a
            // multiple of 1/divide and a rising one half way between (whole beats aside).
            ASSERT_FALSE(rows[i].phaseError.empty());
            const double divide = rows[i].sample < DivideAt ? 8.0 : 3.0;
            const double place = (rows[i].hostBeat - std::stod(rows[i].phaseError)) * divide;
            const double offGrid = place - std::floor(place) - (edges[i].rising ? 0.5 : 0.0);
            EXPECT_NEAR(std::remainder(offGrid, 1.0), 0.0, 1e-6);
        }
    }
}

TEST_F(KxhostRender, TheSummaryAndThePicture) {
    ASSERT_EQ(run_->status, 0) << run_->err;
#if defined(_WIN32)
    // gnuplot is optional on Windows, and not on the test's path: one line says so.
    EXPECT_EQ(run_->err,
              "kxhost: warning: gnuplot is not installed: " + inFolder(*folder_, "bpm_clock.png") +
                  " is not drawn; its script is written\n");
#else
    EXPECT_EQ(run_->err, "");  // no progress bar without a terminal
#endif
    std::string header;
    const std::size_t edges = readCsv(file("bpm_clock-edges.csv"), header).size();
    EXPECT_THAT(run_->out, HasSubstr("Pulse Out: " + std::to_string(edges) + " edges"));
    const std::vector<std::string> lines = linesOf(run_->out);
    // One stretch per change, each named at the block it applied at.
    const std::pair<const char*, const char*> stretches[] = {{"0.000 s", "render start"},
                                                             {"0.500 s", "start"},
                                                             {"1.500 s", "jump to beat 7.25"},
                                                             {"2.000 s", "tempo 100"},
                                                             {"2.505 s", "Pulse Divide 3"}};
    for (const auto& [from, what] : stretches) {
        EXPECT_THAT(lines, testing::Contains(testing::AllOf(
                               testing::StartsWith(std::string("  ") + from), HasSubstr(what))))
            << from << " " << what;
    }
    EXPECT_THAT(run_->out, HasSubstr("pin 0 Pulse Out      state 2 (changing all the time)"));
    EXPECT_THAT(run_->out, HasSubstr("pin 2 Transport Run  state 1 (changed)"));

    EXPECT_TRUE(std::filesystem::exists(file("bpm_clock.gp")));
#if defined(_WIN32)
    EXPECT_FALSE(std::filesystem::exists(file("bpm_clock.png")));
#else
    std::ifstream png(file("bpm_clock.png"), std::ios::binary);
    char signature[8] = {};
    png.read(signature, sizeof signature);
    EXPECT_EQ(std::string(signature, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_GT(std::filesystem::file_size(file("bpm_clock.png")), 20000u);
#endif
}

#if !defined(_WIN32)  // gnuplot runs on the Linux machine
// The saved script names its files relative to its own folder, so that it draws the picture
// again when run there, wherever kxhost ran.
TEST(KxhostRenderPicture, TheScriptRunsFromItsOwnFolder) {
    const std::string relative = "kxhost-script-" + std::to_string(ownProcessId());
    std::filesystem::remove_all(relative);
    const ToolRun run = runKxhost(
        {"render", KX_BPM_CLOCK_PATH, "--out", relative, "--seconds", "2", "--start-at", "0.5"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::filesystem::remove(relative + "/bpm_clock.png");
    const std::string command = "cd '" + relative + "' && gnuplot bpm_clock.gp 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);  // NOLINT(concurrency-mt-unsafe)
    EXPECT_TRUE(std::filesystem::exists(relative + "/bpm_clock.png"));
    std::filesystem::remove_all(relative);
}
#endif

TEST(KxhostRenderTransport, StartsAtOneSecondOrSaysItNeverStarted) {
    const std::string folder = freshFolder("render-start");
    const ToolRun started = runKxhost({"render", KX_BPM_CLOCK_PATH, "-o", folder, "--no-picture"});
    EXPECT_EQ(started.status, 0) << started.err;
    // At 64 samples a block, the first block at or after 1 s starts at sample 44160.
    EXPECT_THAT(linesOf(started.out), testing::Contains(testing::StartsWith("  1.001 s  start ")));
    EXPECT_THAT(started.out, testing::Not(HasSubstr("never started")));

    const ToolRun stopped =
        runKxhost({"render", KX_BPM_CLOCK_PATH, "-o", folder, "--no-picture", "--stopped"});
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_THAT(stopped.out, HasSubstr("\nthe transport never started (--start-at T starts it)\n"));
    std::filesystem::remove_all(folder);
}

TEST(KxhostRenderTransport, TimesInBeatsFollowTheTransport) {
    const std::string folder = freshFolder("render-beats");
    // Beat 4 is 2 s after the start, which applies at 44160: sample 132360, and the tempo
    // change at the next block start, 132416 (3.003 s).
    const ToolRun beats = runKxhost(
        {"render", KX_BPM_CLOCK_PATH, "-o", folder, "--no-picture", "--tempo-at", "4b:60"});
    EXPECT_EQ(beats.status, 0) << beats.err;
    EXPECT_THAT(linesOf(beats.out), testing::Contains(testing::StartsWith("  3.003 s  tempo 60 ")));

    const ToolRun never = runKxhost({"render", KX_BPM_CLOCK_PATH, "-o", folder, "--no-picture",
                                     "--seconds", "20", "--start-at", "0", "--tempo-at", "64b:90"});
    EXPECT_EQ(never.status, 2);  // a usage error
    EXPECT_EQ(never.err,
              "kxhost: --tempo-at: '64b:90': beat 64 is never reached: the render "
              "ends at beat 40\n");
    std::filesystem::remove_all(folder);
}

TEST(KxhostRenderJson, TheSummaryAndTheFilesWritten) {
    const std::string folder = freshFolder("render-json");
    const ToolRun run = runKxhost({"render", KX_BPM_CLOCK_PATH, "-o", folder, "--json", "--seconds",
                                   "6", "--no-time-info", "4:5"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    expectCamelCaseKeys(json);
    EXPECT_EQ(json["schemaVersion"], 1);
    EXPECT_EQ(json["command"], "render");
    EXPECT_EQ(json["sampleRate"], 44100);
    EXPECT_EQ(json["samples"], 6 * 44100);
    EXPECT_EQ(json["transportStarted"], true);
    EXPECT_EQ(json["output"], "Pulse Out");
    std::string header;
    EXPECT_EQ(json["edges"], readCsv(folder + "/bpm_clock-edges.csv", header).size());

    // Stopped until 1 s, locked 3 s after the start (as the demo shows), then no time
    // information from 4 s, then corrections again from 5 s. Blocks of 64 samples.
    const nlohmann::json& stretches = json["stretches"];
    ASSERT_EQ(stretches.size(), 4u) << stretches.dump();
    EXPECT_EQ(stretches[0]["state"], "transport-stopped");
    EXPECT_EQ(stretches[0]["lockedAt"], nullptr);
    EXPECT_EQ(stretches[1]["what"], "start");
    EXPECT_EQ(stretches[1]["from"], 44160);
    EXPECT_EQ(stretches[1]["state"], "locked");
    EXPECT_NEAR(stretches[1]["lockSeconds"].get<double>(), 3.0, 0.01);
    EXPECT_LE(stretches[1]["largestDistanceSamples"].get<double>(), 22.05);
    EXPECT_EQ(stretches[2]["state"], "no-time-information");
    EXPECT_EQ(stretches[2]["corrections"], 0);
    EXPECT_EQ(stretches[3]["what"], "time information again");

    EXPECT_THAT(json["announcements"],
                testing::Contains(nlohmann::json(
                    {{"time", 0}, {"pin", 0}, {"pinName", "Pulse Out"}, {"state", 2}})));
    std::vector<std::string> kinds;
    for (const nlohmann::json& file : json["files"]) {
        kinds.push_back(file["kind"]);
        EXPECT_TRUE(std::filesystem::exists(file["path"].get<std::string>())) << file["path"];
    }
#if defined(_WIN32)  // without gnuplot the picture is not drawn
    EXPECT_THAT(kinds, testing::ElementsAre("wav", "edges-csv", "picture-script"));
#else
    EXPECT_THAT(kinds, testing::ElementsAre("wav", "edges-csv", "picture", "picture-script"));
#endif
    EXPECT_EQ(json["files"][0]["channels"],
              nlohmann::json({"Pulse Out", "Tempo Out", "Transport Run"}));
    EXPECT_EQ(json["files"][1]["edges"], json["edges"]);
    std::filesystem::remove_all(folder);
}

TEST(KxhostRenderQuiet, WritesTheFilesAndPrintsNothing) {
    const std::string folder = freshFolder("render-quiet");
    const ToolRun run = runKxhost(
        {"render", KX_BPM_CLOCK_PATH, "-q", "-o", folder, "--seconds", "1", "--no-picture"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::filesystem::exists(folder + "/bpm_clock.wav"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/bpm_clock-edges.csv"));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kx::test
