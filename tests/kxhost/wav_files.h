#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx::test {

// A WAV file as libsndfile reads it back: its format code, channels, frames (-1 when it
// cannot be read) and every sample as a float, interleaved.
struct WavContents {
    int format = 0;
    int channels = 0;
    int64_t frames = -1;
    std::vector<float> samples;
};

WavContents readWav(const std::string& path);

// Writes a 32-bit float WAV file of `channels` interleaved channels at `rate`; a test
// failure when it cannot.
void writeFloatWav(const std::string& path, int rate, int channels,
                   const std::vector<float>& interleaved);

}  // namespace kx::test
