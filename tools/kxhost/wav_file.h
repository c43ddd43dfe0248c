#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/kxhost/staged_file.h"

namespace kx::tool {

// A WAV file of 32-bit float samples written as a render goes, block by block, so that
// nothing but one block is held. It is WAVE_FORMAT_EXTENSIBLE with a channel mask of none:
// the channels are a module's outputs, not loudspeakers. The channels' names go into the
// file's comment. Its header's sizes are brought up to date after every block, so the file
// is a valid WAV of the blocks so far at any block boundary.
class WavWriter {
public:
    // Writes the header into `file`; throws HostError naming it when it cannot.
    WavWriter(StagedFile& file, const std::vector<std::string>& channels, int sampleRate);

    // One block: each channel's samples, all of one length. Throws HostError naming the file
    // when it cannot be written.
    void write(std::span<const std::span<const float>> channels);
    // Closes the file; throws HostError naming it when that fails.
    void close();

private:
    void writeHeader(const std::vector<std::string>& channels, int sampleRate);

    StagedFile& file_;
    std::size_t channels_ = 0;
    uint64_t frames_ = 0;
    std::size_t factOffset_ = 0;      // where the header keeps the frame count
    std::size_t dataOffset_ = 0;      // where the samples begin
    std::vector<float> interleaved_;  // a block that does not fit the file's mapped stretch
};

}  // namespace kx::tool
