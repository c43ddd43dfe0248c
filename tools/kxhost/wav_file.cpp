#include "tools/kxhost/wav_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "host/run/host_error.h"

namespace kx::tool {

namespace {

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

struct WavWriter::Storage {
    StagedFile& file;
    uint64_t position = 0;
    std::string failure;  // why the last write failed, in kxhost's words
};

namespace {

// libsndfile reaches the staged file through these; nothing is thrown back through it.
WavWriter::Storage& storageOf(void* user) noexcept {
    return *static_cast<WavWriter::Storage*>(user);
}

sf_count_t storageLength(void* user) noexcept {
    return static_cast<sf_count_t>(storageOf(user).file.size());
}

sf_count_t storageSeek(sf_count_t offset, int whence, void* user) noexcept {
    WavWriter::Storage& storage = storageOf(user);
    const auto size = static_cast<sf_count_t>(storage.file.size());
    const auto here = static_cast<sf_count_t>(storage.position);
    const sf_count_t base = whence == SEEK_CUR ? here : whence == SEEK_END ? size : 0;
    if (offset < -base) {
        return -1;
    }
    storage.position = static_cast<uint64_t>(base + offset);
    return static_cast<sf_count_t>(storage.position);
}

sf_count_t storageRead(void* into, sf_count_t count, void* user) noexcept {
    WavWriter::Storage& storage = storageOf(user);
    const std::size_t read = storage.file.readAt(
        storage.position,
        std::span(static_cast<std::byte*>(into), static_cast<std::size_t>(count)));
    storage.position += read;
    return static_cast<sf_count_t>(read);
}

sf_count_t storageWrite(const void* from, sf_count_t count, void* user) noexcept {
    WavWriter::Storage& storage = storageOf(user);
    try {
        storage.file.writeAt(storage.position, std::span(static_cast<const std::byte*>(from),
                                                         static_cast<std::size_t>(count)));
    } catch (const std::exception& failure) {
        try {
            storage.failure = failure.what();
        } catch (...) {
            storage.failure.clear();
        }
        return 0;
    }
    storage.position += static_cast<uint64_t>(count);
    return count;
}

sf_count_t storageTell(void* user) noexcept {
    return static_cast<sf_count_t>(storageOf(user).position);
}

SNDFILE* sndfileOf(void* handle) noexcept { return static_cast<SNDFILE*>(handle); }

}  // namespace

WavWriter::WavWriter(StagedFile& file, const std::vector<std::string>& channels, int sampleRate,
                     SampleFormat sampleFormat)
    : storage_(std::make_unique<Storage>(Storage{.file = file, .position = 0, .failure = {}})),
      channels_(channels.size()),
      clips_(sampleFormat != SampleFormat::Float),
      clipped_(channels.size(), 0) {
    if (channels.empty()) {
        throw host::HostError(file.target() + ": no output to write");
    }
    SF_INFO format{};
    format.samplerate = sampleRate;
    format.channels = static_cast<int>(channels.size());
    format.format = SF_FORMAT_WAVEX | subtype(sampleFormat);
    // libsndfile takes the calls by a pointer it does not write through, but not to const.
    static SF_VIRTUAL_IO calls{storageLength, storageSeek, storageRead, storageWrite, storageTell};
    handle_ = sf_open_virtual(&calls, SFM_WRITE, &format, storage_.get());
    if (handle_ == nullptr) {
        fail(sf_strerror(nullptr));
    }
    // Integers hold [-1, 1]; beyond it libsndfile would wrap around unless told to clip.
    static_cast<void>(sf_command(sndfileOf(handle_), SFC_SET_CLIPPING, nullptr, SF_TRUE));
    std::string comment = "channels:";
    for (const std::string& channel : channels) {
        comment += (&channel == &channels.front() ? " " : ", ") + channel;
    }
    sf_set_string(sndfileOf(handle_), SF_STR_COMMENT, comment.c_str());
    sf_set_string(sndfileOf(handle_), SF_STR_SOFTWARE, "kxhost");
}

WavWriter::~WavWriter() {
    if (handle_ != nullptr) {
        sf_close(sndfileOf(handle_));
    }
}

void WavWriter::fail(const char* what) const {
    // A failed write of the staged file names the file and the reason already.
    throw host::HostError(!storage_->failure.empty()
                              ? storage_->failure
                              : storage_->file.target() + ": cannot write: " + what);
}

void WavWriter::write(std::span<const std::span<const float>> channels) {
    if (handle_ == nullptr || channels.size() != channels_) {
        throw host::HostError(storage_->file.target() + ": cannot write: the file is closed");
    }
    const std::size_t count = channels.size();
    const std::size_t frames = channels.front().size();
    interleaved_.resize(frames * count);
    float* const into = interleaved_.data();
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
    SNDFILE* const file = sndfileOf(handle_);
    const auto wanted = static_cast<sf_count_t>(frames);
    if (sf_writef_float(file, into, wanted) != wanted) {
        fail(sf_strerror(file));
    }
    // The header's sizes now count this block: a render cut short after it is a whole file.
    static_cast<void>(sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0));
    if (sf_error(file) != SF_ERR_NO_ERROR || !storage_->failure.empty()) {
        fail(sf_strerror(file));
    }
    storage_->file.markWhole();
}

void WavWriter::close() {
    if (handle_ == nullptr) {
        return;
    }
    SNDFILE* const file = sndfileOf(handle_);
    handle_ = nullptr;
    const int error = sf_error(file);
    const std::string reason = error != 0 ? sf_strerror(file) : "";
    const int closed = sf_close(file);
    if (error != 0 || closed != 0 || !storage_->failure.empty()) {
        fail(reason.empty() ? sf_error_number(closed) : reason.c_str());
    }
    storage_->file.close();
}

}  // namespace kx::tool
