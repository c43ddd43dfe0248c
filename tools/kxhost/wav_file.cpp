#include "tools/kxhost/wav_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "host/run/host_error.h"

namespace kx::tool {

namespace {

constexpr std::size_t FramesPerWrite = 8192;

int subtype(SampleFormat format) {
    switch (format) {
    case SampleFormat::Int16:
        return SF_FORMAT_PCM_16;
    case SampleFormat::Int24:
        return SF_FORMAT_PCM_24;
    case SampleFormat::Int32:
        return SF_FORMAT_PCM_32;
    case SampleFormat::Float:
        break;
    }
    return SF_FORMAT_FLOAT;
}

}  // namespace

SampleFormat sampleFormatNamed(std::string_view name) {
    if (name == "s16") {
        return SampleFormat::Int16;
    }
    if (name == "s24") {
        return SampleFormat::Int24;
    }
    return name == "s32" ? SampleFormat::Int32 : SampleFormat::Float;
}

const char* sampleFormatName(SampleFormat format) {
    switch (format) {
    case SampleFormat::Int16:
        return "s16";
    case SampleFormat::Int24:
        return "s24";
    case SampleFormat::Int32:
        return "s32";
    case SampleFormat::Float:
        break;
    }
    return "float";
}

const char* sampleFormatText(SampleFormat format) {
    switch (format) {
    case SampleFormat::Int16:
        return "16-bit integer";
    case SampleFormat::Int24:
        return "24-bit integer";
    case SampleFormat::Int32:
        return "32-bit integer";
    case SampleFormat::Float:
        break;
    }
    return "32-bit float";
}

int bytesPerSample(SampleFormat format) {
    switch (format) {
    case SampleFormat::Int16:
        return 2;
    case SampleFormat::Int24:
        return 3;
    case SampleFormat::Int32:
    case SampleFormat::Float:
        break;
    }
    return 4;
}

struct WavWriter::File {
    SNDFILE* handle = nullptr;
    std::size_t channels = 0;
};

WavWriter::WavWriter(const std::string& path, const std::vector<std::string>& channels,
                     int sampleRate, SampleFormat sampleFormat)
    : path_(path),
      file_(std::make_unique<File>()),
      clips_(sampleFormat != SampleFormat::Float),
      clipped_(channels.size(), 0) {
    if (channels.empty()) {
        throw host::HostError(path + ": no output to write");
    }
    SF_INFO format{};
    format.samplerate = sampleRate;
    format.channels = static_cast<int>(channels.size());
    format.format = SF_FORMAT_WAVEX | subtype(sampleFormat);
    file_->handle = sf_open(path.c_str(), SFM_WRITE, &format);
    if (file_->handle == nullptr) {
        throw host::HostError(path + ": cannot write: " + sf_strerror(nullptr));
    }
    // Integers hold [-1, 1]; beyond it libsndfile would wrap around unless told to clip.
    static_cast<void>(sf_command(file_->handle, SFC_SET_CLIPPING, nullptr, SF_TRUE));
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
            float sample = frame < samples.size() ? samples[frame] : 0.0f;
            if (clips_ && !(std::abs(sample) <= 1.0f)) {
                ++clipped_[channel];
                sample = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
            }
            into[frame * count + channel] = sample;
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
