#include "tools/kxhost/wav_file.h"

#include <cstring>

#include "host/run/host_error.h"

namespace kx::tool {
namespace {

// KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, as it is stored.
constexpr unsigned char FloatSubformat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                              0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

// A chunked file's bytes, little-endian.
class Bytes {
public:
    void text(const char* four) { bytes_.insert(bytes_.end(), four, four + 4); }
    void u16(uint32_t value) { little(value, 2); }
    void u32(uint32_t value) { little(value, 4); }
    void raw(const void* data, std::size_t size) {
        const auto* first = static_cast<const unsigned char*>(data);
        bytes_.insert(bytes_.end(), first, first + size);
    }
    // A zero-terminated string chunk of an INFO list, padded with zeros to a multiple of
    // four bytes, which keeps the samples after it aligned.
    void infoString(const char* id, const std::string& value) {
        const std::size_t padded = (value.size() + 4) / 4 * 4;
        text(id);
        u32(static_cast<uint32_t>(padded));
        raw(value.c_str(), value.size());
        bytes_.insert(bytes_.end(), padded - value.size(), 0);
    }
    std::size_t size() const noexcept { return bytes_.size(); }
    void set32(std::size_t at, uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) {
            bytes_[at + i] = static_cast<unsigned char>(value >> (8 * i));
        }
    }
    std::span<const std::byte> span() const noexcept { return std::as_bytes(std::span(bytes_)); }

private:
    void little(uint32_t value, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            bytes_.push_back(static_cast<unsigned char>(value >> (8 * i)));
        }
    }

    std::vector<unsigned char> bytes_;
};

}  // namespace

WavWriter::WavWriter(StagedFile& file, const std::vector<std::string>& channels, int sampleRate)
    : file_(file), channels_(channels.size()) {
    if (channels.empty()) {
        throw host::HostError(file.target() + ": no output to write");
    }
    writeHeader(channels, sampleRate);
}

void WavWriter::writeHeader(const std::vector<std::string>& channels, int sampleRate) {
    std::string comment = "channels:";
    for (const std::string& channel : channels) {
        comment += (&channel == &channels.front() ? " " : ", ") + channel;
    }
    const auto frameBytes = static_cast<uint32_t>(channels.size() * sizeof(float));
    Bytes head;
    head.text("RIFF");
    head.u32(0);
    head.text("WAVE");
    head.text("fmt ");
    head.u32(40);
    head.u16(0xfffe);  // WAVE_FORMAT_EXTENSIBLE
    head.u16(static_cast<uint32_t>(channels.size()));
    head.u32(static_cast<uint32_t>(sampleRate));
    head.u32(static_cast<uint32_t>(sampleRate) * frameBytes);
    head.u16(frameBytes);
    head.u16(32);
    head.u16(22);
    head.u16(32);  // every bit valid
    head.u32(0);   // no loudspeaker positions
    head.raw(FloatSubformat, sizeof FloatSubformat);
    head.text("fact");
    head.u32(4);
    factOffset_ = head.size();
    head.u32(0);
    head.text("LIST");
    const std::size_t listSize = head.size();
    head.u32(0);
    head.text("INFO");
    head.infoString("ICMT", comment);
    head.infoString("ISFT", "kxhost");
    head.set32(listSize, static_cast<uint32_t>(head.size() - listSize - 4));
    head.text("data");
    head.u32(0);
    dataOffset_ = head.size();  // a multiple of four: every chunk before is
    head.set32(4, static_cast<uint32_t>(dataOffset_ - 8));
    file_.holdHead(head.size());
    file_.append(head.span());
    file_.markWhole();
}

void WavWriter::write(std::span<const std::span<const float>> channels) {
    if (channels.size() != channels_) {
        throw host::HostError(file_.target() + ": cannot write: the block has " +
                              std::to_string(channels.size()) + " channels");
    }
    const std::size_t count = channels.size();
    const std::size_t frames = channels.front().size();
    const std::size_t bytes = frames * count * sizeof(float);
    std::byte* room = file_.room(bytes);
    float* into = nullptr;
    if (room != nullptr) {
        into =
            reinterpret_cast<float*>(room);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    } else {
        interleaved_.resize(frames * count);
        into = interleaved_.data();
    }
    for (std::size_t channel = 0; channel < count; ++channel) {
        const std::span<const float> samples = channels[channel];
        const std::size_t given = std::min(samples.size(), frames);
        for (std::size_t frame = 0; frame < given; ++frame) {
            into[frame * count + channel] = samples[frame];
        }
        for (std::size_t frame = given; frame < frames; ++frame) {
            into[frame * count + channel] = 0.0f;
        }
    }
    if (room != nullptr) {
        file_.advance(bytes);
    } else {
        file_.append(std::as_bytes(std::span(interleaved_)));
    }
    frames_ += frames;
    const auto dataBytes = static_cast<uint32_t>(file_.size() - dataOffset_);
    file_.patch32(4, static_cast<uint32_t>(file_.size() - 8));
    file_.patch32(factOffset_, static_cast<uint32_t>(frames_));
    file_.patch32(dataOffset_ - 4, dataBytes);
    file_.markWhole();
}

void WavWriter::close() { file_.close(); }

}  // namespace kx::tool
