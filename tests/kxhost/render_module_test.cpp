// kxhost render runs any single-part module, not only a clock: its audio inputs fed from a
// WAV file or a generated signal, its input pins set by name from the start or at a time,
// and a summary that fits it (peak and RMS; no edge analysis without a pulse train).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "tests/kxhost/tool_process.h"
#include "tests/kxhost/wav_files.h"

namespace kx::test {
namespace {

using testing::HasSubstr;

const std::string Gain = KX_GAIN_MODULE_PATH;

std::vector<float> readMono(const std::string& path) {
    WavContents wav = readWav(path);
    if (wav.frames < 0 || wav.channels != 1) {
        ADD_FAILURE() << path << ": not a readable one-channel WAV file";
        return {};
    }
    return std::move(wav.samples);
}

void writeMono(const std::string& path, const std::vector<float>& samples, int rate) {
    writeFloatWav(path, rate, 1, samples);
}

class KxhostRenderModule : public testing::Test {
protected:
    void SetUp() override { folder_ = freshFolder("module"); }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    ToolRun render(std::vector<std::string> words) {
        words.insert(words.begin(), {"render", Gain, "-o", folder_, "--seconds", "1"});
        return runKxhost(words);
    }
    std::vector<float> out() { return readMono(folder_ + "/gain_module.wav"); }

    std::string folder_;
};

// A sine of 441 Hz, exactly 441 periods in the second, times a gain of 2: peak 2, RMS
// 2/sqrt(2); inverted from half a second on.
TEST_F(KxhostRenderModule, ASineThroughTheGainSetByName) {
    const ToolRun run =
        render({"--input", "In=sine:441", "--set", "Gain=2", "--set-at", "0.5:Polarity=inverted"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<float> samples = out();
    ASSERT_EQ(samples.size(), 44100u);
    std::size_t differing = 0;  // beyond the rounding of the sine's phase
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const auto sine = static_cast<float>(
            std::sin(2.0 * std::numbers::pi * 441.0 * static_cast<double>(n) / 44100.0));
        const float expected = (n < 22050 ? 2.0f : -2.0f) * sine;
        differing += std::abs(samples[n] - expected) > 1e-5f ? 1U : 0U;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_THAT(run.out, HasSubstr("Out     2     1.41421"));
    EXPECT_THAT(run.out, HasSubstr("no output is a pulse train"));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/gain_module-edges.csv"));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/gain_module.png"));
}

// A WAV file's samples at the pin's default gain of 0.5, silence after the file's end; an
// impulse is one sample.
TEST_F(KxhostRenderModule, AFileOrAnImpulseFeedsTheInput) {
    std::vector<float> ramp(30000);
    for (std::size_t n = 0; n < ramp.size(); ++n) {
        ramp[n] = static_cast<float>(n) / 30000.0f;
    }
    const std::string file = folder_ + "/ramp.wav";
    writeMono(file, ramp, 44100);
    ToolRun run = render({"--input", "In=" + file, "--no-picture"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<float> samples = out();
    ASSERT_EQ(samples.size(), 44100u);
    for (std::size_t n : {std::size_t{0}, std::size_t{1234}, std::size_t{29999}}) {
        EXPECT_EQ(samples[n], ramp[n] * 0.5f) << n;
    }
    EXPECT_EQ(samples[30000], 0.0f);
    EXPECT_EQ(samples.back(), 0.0f);

    run = render({"--input", "In=impulse"});
    ASSERT_EQ(run.status, 0) << run.err;
    samples = out();
    EXPECT_EQ(samples[0], 0.5f);
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0.0f), 44099);

    // Without --input the input hears silence.
    run = render({});
    ASSERT_EQ(run.status, 0) << run.err;
    samples = out();
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0.0f), 44100);
}

TEST_F(KxhostRenderModule, WhatDoesNotFitGetsOneLine) {
    const std::string file = folder_ + "/fast.wav";
    writeMono(file, std::vector<float>(100, 0.25f), 48000);
    const std::pair<std::vector<std::string>, std::pair<int, std::string>> cases[] = {
        {{"--input", "Out=silence"}, {2, "no audio input 'Out' (audio inputs: In)"}},
        {{"--input", "In=sine:fast"}, {2, "the frequency 'fast' is not a number"}},
        {{"--input", "In=" + file}, {1, "48000 samples per second; the render runs at 44100"}},
        {{"--input", "In=" + folder_ + "/missing.wav"}, {1, "missing.wav: cannot read"}},
        {{"--set", "Gain=loud"}, {2, "--set: 'Gain=loud': Gain takes a number"}},
        {{"--set", "Volume=1"}, {2, "no input pin 'Volume' to set (inputs: Gain, Polarity)"}},
        {{"--set-at", "0.5:Polarity=sideways"},
         {2, "--set-at: '0.5:Polarity=sideways': Polarity takes one of its choices"}},
        {{"--set-at", "Gain=1"}, {2, "is not TIME:NAME=VALUE"}},
    };
    for (const auto& [words, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(words));
        expectOneErrorLine(render(words), expected.first, HasSubstr(expected.second));
    }
    const ToolRun pinless = runKxhost({"render", KX_PINLESS_MODULE_PATH, "-o", folder_});
    EXPECT_EQ(pinless.status, 1);
    EXPECT_THAT(pinless.err, HasSubstr("has no audio output to render"));
}

}  // namespace
}  // namespace kx::test
