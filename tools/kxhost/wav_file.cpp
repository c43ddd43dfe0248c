#include "tools/kxhost/wav_file.h"

#include <sndfile.h>

#include <algorithm>

#include "host/run/host_error.h"

namespace kx::tool {

namespace {

constexpr std::size_t FramesPerWrite = 8192;

}  // namespace

struct WavWriter::File {
    SNDFILE* handle = nullptr;
    std::size_t channels = 0;
};

WavWriter::WavWriter(const std::string& path, const std::vector<std::string>& channels,
                     int sampleRate)
    : path_(path), file_(std::make_unique<File>()) {
    if (channels.empty()) {
        throw host::HostError(path + ": no output to write");
    }
    SF_INFO format{};
    format.samplerate = sampleRate;
    format.channels = static_cast<int>(channels.size());
    format.format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
    file_->handle = sf_open(path.c_str(), SFM_WRITE, &format);
    if (file_->handle == nullptr) {
        throw host::HostError(path + ": cannot write: " + sf_strerror(nullptr));
    }
    file_->channels = channels.size();
    std::string comment = "channels:";
    for (const std::string& channel : channels) {
        comment += (&channel == &channels.front() ? " " : ", ") + channel;
    }
    sf_set_string(file_->handle, SF_STR_COMMENT, comment.c_str());
    sf_set_string(file_->handle, SF_STR_SOFTWARE, "kxhost");
}

WavWriter::~WavWriter() {
    if (file_->handle != nullptr) {
        sf_close(file_->handle);
    }
}

void WavWriter::write(std::span<const std::span<const float>> channels) {
    if (file_->handle == nullptr || channels.size() != file_->channels) {
        throw host::HostError(path_ + ": cannot write: the file is closed");
    }
    const std::size_t count = channels.size();
    const std::size_t frames = channels.front().size();
    if ((frames_ + frames) * count > interleaved_.size()) {
        flush();
        interleaved_.resize(std::max(FramesPerWrite, frames) * count);
    }
    float* const into = interleaved_.data() + frames_ * count;
    for (std::size_t channel = 0; channel < count; ++channel) {
        const std::span<const float> samples = channels[channel];
        for (std::size_t frame = 0; frame < frames; ++frame) {
            into[frame * count + channel] = frame < samples.size() ? samples[frame] : 0.0f;
        }
    }
    frames_ += frames;
}

void WavWriter::flush() {
    if (frames_ == 0) {
        return;
    }
    const auto wanted = static_cast<sf_count_t>(frames_);
    frames_ = 0;
    if (sf_writef_float(file_->handle, interleaved_.data(), wanted) != wanted) {
        throw host::HostError(path_ + ": cannot write: " + sf_strerror(file_->handle));
    }
}

void WavWriter::close() {
    if (file_->handle == nullptr) {
        return;
    }
    flush();
    sf_write_sync(file_->handle);
    const int error = sf_error(file_->handle);
    const std::string reason = error != 0 ? sf_strerror(file_->handle) : "";
    const int closed = sf_close(file_->handle);
    file_->handle = nullptr;
    if (error != 0 || closed != 0) {
        throw host::HostError(
            path_ + ": cannot write: " + (reason.empty() ? sf_error_number(closed) : reason));
    }
}

}  // namespace kx::tool
