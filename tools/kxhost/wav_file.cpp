#include "tools/kxhost/wav_file.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>

#include "host/host_error.h"

namespace kx::tool {
namespace {

struct SoundFileCloser {
    void operator()(SNDFILE* file) const noexcept { sf_close(file); }
};

constexpr std::size_t FramesPerWrite = 4096;

}  // namespace

void writeWav(const std::string& path, const std::vector<host::RenderedOutput>& outputs,
              int sampleRate) {
    if (outputs.empty()) {
        throw host::HostError(path + ": no output to write");
    }
    SF_INFO format{};
    format.samplerate = sampleRate;
    format.channels = static_cast<int>(outputs.size());
    format.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    const std::unique_ptr<SNDFILE, SoundFileCloser> file(sf_open(path.c_str(), SFM_WRITE, &format));
    if (!file) {
        throw host::HostError(path + ": cannot write: " + sf_strerror(nullptr));
    }
    std::string channels = "channels:";
    for (const host::RenderedOutput& output : outputs) {
        channels += (&output == &outputs.front() ? " " : ", ") + output.name;
    }
    sf_set_string(file.get(), SF_STR_COMMENT, channels.c_str());
    sf_set_string(file.get(), SF_STR_SOFTWARE, "kxhost");

    const std::size_t frames = outputs.front().samples.size();
    std::vector<float> interleaved;
    interleaved.reserve(FramesPerWrite * outputs.size());
    for (std::size_t first = 0; first < frames; first += FramesPerWrite) {
        const std::size_t count = std::min(FramesPerWrite, frames - first);
        interleaved.clear();
        for (std::size_t frame = first; frame < first + count; ++frame) {
            for (const host::RenderedOutput& output : outputs) {
                interleaved.push_back(frame < output.samples.size() ? output.samples[frame] : 0.0f);
            }
        }
        const auto wanted = static_cast<sf_count_t>(count);
        if (sf_writef_float(file.get(), interleaved.data(), wanted) != wanted) {
            throw host::HostError(path + ": cannot write: " + sf_strerror(file.get()));
        }
    }
}

}  // namespace kx::tool
