#include "tests/kxhost/wav_files.h"

#include <gtest/gtest.h>
#include <sndfile.h>

namespace kx::test {

WavContents readWav(const std::string& path) {
    SF_INFO format{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &format);
    WavContents wav;
    if (file == nullptr) {
        return wav;
    }
    wav.format = format.format;
    wav.channels = format.channels;
    wav.samples.resize(static_cast<std::size_t>(format.frames * format.channels));
    wav.frames = sf_readf_float(file, wav.samples.data(), format.frames);
    sf_close(file);
    return wav;
}

void writeFloatWav(const std::string& path, int rate, int channels,
                   const std::vector<float>& interleaved) {
    SF_INFO format{};
    format.samplerate = rate;
    format.channels = channels;
    format.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &format);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    const auto frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    EXPECT_EQ(sf_writef_float(file, interleaved.data(), frames), frames) << path;
    sf_close(file);
}

}  // namespace kx::test
