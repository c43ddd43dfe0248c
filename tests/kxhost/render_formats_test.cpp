// kxhost render's WAV sample formats, with the warning for what they clip; its inputs' files
// by channel and from standard input, the render's length following them, and lengths in
// beats.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/kxhost/tool_process.h"
#include "tests/kxhost/wav_files.h"

namespace kx::test {
namespace {

using testing::HasSubstr;

const std::string Clock = KX_BPM_CLOCK_PATH;
const std::string Gain = KX_GAIN_MODULE_PATH;

// A float WAV file of `frames` frames, channel c holding the value (c + 1) / 4 throughout.
void writeLevels(const std::string& path, int channels, int frames) {
    std::vector<float> samples;
    for (int frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
            samples.push_back(static_cast<float>(channel + 1) / 4.0f);
        }
    }
    writeFloatWav(path, 44100, channels, samples);
}

std::string readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

class KxhostRenderFormats : public testing::Test {
protected:
    void SetUp() override { folder_ = freshFolder("formats"); }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string folder_;
};

// bpm_clock's Tempo Out holds 12.0 at 120 BPM: every one of its samples is clipped in an
// integer format, and said so once; Pulse Out's 0 and 0.5 and Transport Run's 0 and 1 fit.
TEST_F(KxhostRenderFormats, IntegerFormatsClipWhatLeavesTheRangeAndSaySo) {
    const std::pair<std::string, int> formats[] = {{"float", SF_FORMAT_FLOAT},
                                                   {"s16", SF_FORMAT_PCM_16},
                                                   {"s24", SF_FORMAT_PCM_24},
                                                   {"s32", SF_FORMAT_PCM_32}};
    for (const auto& [name, subtype] : formats) {
        SCOPED_TRACE(name);
        const ToolRun run = runKxhost({"render", Clock, "--seconds", "2", "--no-picture", "--json",
                                       "-o", folder_, "--format", name});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(nlohmann::json::parse(run.out)["sampleFormat"], name);
        const WavContents wav = readWav(folder_ + "/bpm_clock.wav");
        EXPECT_EQ(wav.format, SF_FORMAT_WAVEX | subtype);
        ASSERT_EQ(wav.channels, 3);
        ASSERT_EQ(wav.samples.size(), 3u * 88200u);
        float pulsePeak = 0.0f;
        float tempoLow = 100.0f;
        float tempoHigh = -100.0f;
        for (std::size_t frame = 0; frame < 88200; ++frame) {
            pulsePeak = std::max(pulsePeak, wav.samples[frame * 3]);
            tempoLow = std::min(tempoLow, wav.samples[frame * 3 + 1]);
            tempoHigh = std::max(tempoHigh, wav.samples[frame * 3 + 1]);
        }
        EXPECT_NEAR(pulsePeak, 0.5f, 1e-4f);
        if (name == "float") {
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(tempoLow, 12.0f);
        } else {
            // Clipped to the top, not wrapped round to the bottom.
            EXPECT_NEAR(tempoLow, 1.0f, 1e-4f);
            EXPECT_NEAR(tempoHigh, 1.0f, 1e-4f);
            expectOneErrorLine(run, 0,
                               HasSubstr("bpm_clock.wav: " +
                                         std::string(name == "s16"   ? "16"
                                                     : name == "s24" ? "24"
                                                                     : "32") +
                                         "-bit integer samples hold [-1, 1]; clipped Tempo Out "
                                         "88200 samples"));
            EXPECT_THAT(run.err, testing::Not(HasSubstr("Pulse Out")));
        }
    }
}

TEST_F(KxhostRenderFormats, TheRenderLastsAsLongAsItsLongestInputFile) {
    writeLevels(folder_ + "/short.wav", 1, 1234);
    const ToolRun run = runKxhost({"render", Gain, "--input", "In=" + folder_ + "/short.wav", "-q",
                                   "-o", folder_, "--set", "Gain=1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const WavContents wav = readWav(folder_ + "/gain_module.wav");
    ASSERT_EQ(wav.samples.size(), 1234u);
    EXPECT_EQ(wav.samples.front(), 0.25f);
    EXPECT_EQ(wav.samples.back(), 0.25f);
    // --seconds still says how long.
    ASSERT_EQ(runKxhost({"render", Gain, "--input", "In=" + folder_ + "/short.wav", "-q", "-o",
                         folder_, "--seconds", "100s"})
                  .status,
              0);
    EXPECT_EQ(readWav(folder_ + "/gain_module.wav").samples.size(), 100u);
}

TEST_F(KxhostRenderFormats, AChannelOfAnInputFileFeedsTheInputAndTheOthersAreNamed) {
    const std::string file = folder_ + "/three.wav";
    writeLevels(file, 3, 500);
    struct Case {
        std::string source;
        float heard;
        std::string warning;
    };
    const Case cases[] = {
        {file, 0.25f, file + ": channels 2, 3 of 3 are not used"},
        {file + ":2", 0.5f, file + ": channels 1, 3 of 3 are not used"},
        {file + ":3", 0.75f, file + ": channels 1, 2 of 3 are not used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const ToolRun run = runKxhost(
            {"render", Gain, "--input", "In=" + c.source, "-q", "-o", folder_, "--set", "Gain=1"});
        expectOneErrorLine(run, 0, HasSubstr("warning: " + c.warning));
        const WavContents wav = readWav(folder_ + "/gain_module.wav");
        ASSERT_EQ(wav.samples.size(), 500u);
        EXPECT_EQ(wav.samples[250], c.heard);
    }
    expectOneErrorLine(runKxhost({"render", Gain, "--input", "In=" + file + ":4"}), 2,
                       HasSubstr(file + " has no channel 4 (it has 3)"));
    expectOneErrorLine(runKxhost({"render", Gain, "--input", "In=" + file + ":0"}), 2,
                       HasSubstr("the channel after the file's name counts from 1"));
    // A file of one channel uses every channel it has.
    writeLevels(folder_ + "/mono.wav", 1, 100);
    EXPECT_EQ(
        runKxhost({"render", Gain, "--input", "In=" + folder_ + "/mono.wav:1", "-q", "-o", folder_})
            .err,
        "");
}

TEST_F(KxhostRenderFormats, AnInputFileFromStandardInput) {
    writeLevels(folder_ + "/piped.wav", 2, 300);
    const ToolRun run = runKxhost({"render", Gain, "--input", "In=-:2", "--seconds", "300s",
                                   "--set", "Gain=1", "-q", "-o", folder_},
                                  readBytes(folder_ + "/piped.wav"));
    ASSERT_EQ(run.status, 0) << run.err;
    const WavContents wav = readWav(folder_ + "/gain_module.wav");
    ASSERT_EQ(wav.samples.size(), 300u);
    EXPECT_EQ(wav.samples[0], 0.5f);
    EXPECT_EQ(wav.samples[299], 0.5f);
    // What standard input holds is checked as it is opened.
    expectOneErrorLine(
        runKxhost({"render", Gain, "--input", "In=-", "-q", "-o", folder_}, "not a sound file"), 1,
        HasSubstr("standard input: cannot read as a sound file"));
}

// A length in beats ends the render at the first sample where the transport stands at the
// beat: started at the first block at or after 1 s (44160) and 8 s of 120 BPM later.
TEST_F(KxhostRenderFormats, ALengthInBeatsEndsWhereTheTransportReachesIt) {
    const ToolRun run =
        runKxhost({"render", Clock, "--seconds", "16b", "--no-picture", "-q", "-o", folder_});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readWav(folder_ + "/bpm_clock.wav").samples.size(), 3u * (44160u + 352800u));
    // A start past the first minute, the first length tried, is found all the same: at 1000
    // Hz the block after 100 s starts at 100032, and 4 beats take 2000 samples.
    ASSERT_EQ(runKxhost({"render", Clock, "-r", "1000", "--seconds", "4b", "--start-at", "100",
                         "--no-picture", "-q", "-o", folder_})
                  .status,
              0);
    EXPECT_EQ(readWav(folder_ + "/bpm_clock.wav").samples.size(), 3u * (100032u + 2000u));
}

TEST_F(KxhostRenderFormats, ASeedWithoutRandomBlockSizesIsSaidToDoNothing) {
    const std::vector<std::string> words = {"render", Clock, "--seconds", "1",      "--no-picture",
                                            "-q",     "-o",  folder_,     "--seed", "7"};
    expectOneErrorLine(runKxhost(words), 0,
                       HasSubstr("warning: --seed has no effect: every block is 64 samples"));
    std::vector<std::string> random = words;
    random.insert(random.end(), {"-b", "16:256"});
    EXPECT_EQ(runKxhost(random).err, "");
}

}  // namespace
}  // namespace kx::test
