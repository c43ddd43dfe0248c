#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kxhost/staged_file.h"

namespace kx::tool {

// The samples a WAV file holds: 32-bit float, or integers of 16, 24 or 32 bits, which hold
// [-1, 1] and clip what lies outside.
enum class SampleFormat { Float, Int16, Int24, Int32 };

// "float", "s16", "s24", "s32", as --format names them; and how the summary names them.
SampleFormat sampleFormatNamed(std::string_view name);
const char* sampleFormatName(SampleFormat format);
const char* sampleFormatText(SampleFormat format);  // "32-bit float", "16-bit integer", ...
int bytesPerSample(SampleFormat format);

// A WAV file of samples in a SampleFormat written as a render goes, block by block, so that
// nothing but one block is held. It is WAVE_FORMAT_EXTENSIBLE with a channel mask of none:
// the channels are a module's outputs, not loudspeakers. The channels' names go into the
// file's comment. libsndfile writes it into the staged file's storage and brings the
// header's sizes up to date after every block, so the file is a valid WAV of the blocks so
// far at any block boundary.
class WavWriter {
public:
    // Writes the header into `file`; throws HostError naming it when it cannot.
    WavWriter(StagedFile& file, const std::vector<std::string>& channels, int sampleRate,
              SampleFormat format = SampleFormat::Float);
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    // One block: each channel's samples, all of one length. Throws HostError naming the file
    // when it cannot be written.
    void write(std::span<const std::span<const float>> channels);
    // Writes the header's final sizes and closes the file; throws HostError when that fails.
    void close();

    // For each channel, how many of its samples lay outside [-1, 1] (NaN too) and were
    // clipped; all 0 for float, which holds every value.
    const std::vector<int64_t>& clipped() const noexcept { return clipped_; }

    struct Storage;  // the staged file as libsndfile sees it

private:
    [[noreturn]] void fail(const char* what) const;

    std::unique_ptr<Storage> storage_;
    void* handle_ = nullptr;  // the SNDFILE
    std::size_t channels_ = 0;
    std::vector<float> interleaved_;  // one block, as the file holds it
    bool clips_ = false;
    std::vector<int64_t> clipped_;
};

}  // namespace kx::tool
