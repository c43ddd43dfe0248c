#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kx::tool {

// A WAV file of 32-bit float samples written as a render goes, block by block, so that
// nothing but one block is held. It is WAVE_FORMAT_EXTENSIBLE with a channel mask of none:
// the channels are a module's outputs, not loudspeakers. The channels' names go into the
// file's comment.
class WavWriter {
public:
    // Opens the file for writing; throws HostError naming it when it cannot be made.
    WavWriter(const std::string& path, const std::vector<std::string>& channels, int sampleRate);
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    // One block: each channel's samples, all of one length. Throws HostError naming the file
    // when it cannot be written.
    void write(std::span<const std::span<const float>> channels);
    // Writes the header's final sizes and closes; throws HostError when that fails.
    void close();

private:
    struct File;

    void flush();

    std::string path_;
    std::unique_ptr<File> file_;
    // Frames gathered for the next write: one call per block would be one system call per
    // few hundred bytes.
    std::vector<float> interleaved_;
    std::size_t frames_ = 0;
};

}  // namespace kx::tool
