#include "tools/kxhost/input_signals.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "host/run/host_error.h"
#include "tools/kxhost/command_line.h"
#include "tools/kxhost/pin_settings.h"

namespace kx::tool {
namespace {

class Silence final : public InputSignal {
public:
    void fill(int64_t, std::span<float> samples) override {
        std::fill(samples.begin(), samples.end(), 0.0f);
    }
};

class Sine final : public InputSignal {
public:
    Sine(double frequency, double amplitude, double sampleRate)
        : step_(2.0 * std::numbers::pi * frequency / sampleRate), amplitude_(amplitude) {}

    void fill(int64_t firstSample, std::span<float> samples) override {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const auto n = static_cast<double>(firstSample + static_cast<int64_t>(i));
            samples[i] = static_cast<float>(amplitude_ * std::sin(step_ * n));
        }
    }

private:
    double step_;
    double amplitude_;
};

class Impulse final : public InputSignal {
public:
    explicit Impulse(double amplitude) : amplitude_(static_cast<float>(amplitude)) {}

    void fill(int64_t firstSample, std::span<float> samples) override {
        std::fill(samples.begin(), samples.end(), 0.0f);
        if (firstSample == 0 && !samples.empty()) {
            samples[0] = amplitude_;
        }
    }

private:
    float amplitude_;
};

// A file as messages name it: standard input by that name.
std::string fileName(const std::string& path) {
    return path == "-" ? std::string("standard input") : path;
}

SNDFILE* openSoundFile(const std::string& path, SF_INFO& info) {
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        throw host::HostError(fileName(path) +
                              ": cannot read as a sound file: " + sf_strerror(nullptr));
    }
    return file;
}

class WavInput final : public InputSignal {
public:
    WavInput(const InputPlan& plan, double sampleRate)
        : file_(openSoundFile(plan.path, info_)),
          channel_(static_cast<std::size_t>(plan.channel - 1)) {
        if (static_cast<double>(info_.samplerate) != sampleRate) {
            sf_close(file_);
            throw host::HostError(fileName(plan.path) + ": " + std::to_string(info_.samplerate) +
                                  " samples per second; the render runs at " +
                                  std::to_string(static_cast<int64_t>(sampleRate)));
        }
        if (plan.channel > info_.channels) {
            sf_close(file_);
            throw host::HostError(fileName(plan.path) + ": no channel " +
                                  std::to_string(plan.channel) + " (it has " +
                                  std::to_string(info_.channels) + ")");
        }
    }
    ~WavInput() override { sf_close(file_); }
    WavInput(const WavInput&) = delete;
    WavInput& operator=(const WavInput&) = delete;

    void fill(int64_t, std::span<float> samples) override {
        const auto channels = static_cast<std::size_t>(info_.channels);
        frames_.resize(samples.size() * channels);
        const sf_count_t got =
            ended_ ? 0
                   : sf_readf_float(file_, frames_.data(), static_cast<sf_count_t>(samples.size()));
        const auto read = static_cast<std::size_t>(std::max<sf_count_t>(got, 0));
        ended_ = read < samples.size();
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = i < read ? frames_[i * channels + channel_] : 0.0f;
        }
    }

private:
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
    std::size_t channel_ = 0;
    std::vector<float> frames_;
    bool ended_ = false;
};

double positiveNumber(const std::string& given, std::string_view text, const char* what) {
    double value = 0.0;
    try {
        value = parseNumber("input", text);
    } catch (const UsageError&) {
        throw UsageError(given + ": " + what + " '" + std::string(text) + "' is not a number");
    }
    if (!(value > 0.0)) {
        throw UsageError(given + ": " + what + " must be above 0");
    }
    return value;
}

}  // namespace

InputPlan parseInput(const host::PluginDescription& description, std::string_view text) {
    const std::string given = quoted("input", text);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size()) {
        throw UsageError(given + " is not NAME=FILE or NAME=silence|sine:FREQ[:AMP]|impulse[:AMP]");
    }
    const std::string_view name = text.substr(0, equals);
    const std::string source(text.substr(equals + 1));
    const host::PinDescription* found = findInputPin(description, name, isAudioInput);
    if (found == nullptr) {
        throw UsageError(given + ": no audio input '" + std::string(name) +
                         "' (audio inputs: " + inputNames(description, isAudioInput) + ")");
    }
    InputPlan plan;
    plan.pin = found->index;
    plan.name = found->name;
    const std::size_t colon = source.find(':');
    const std::string kind = source.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : source.substr(colon + 1);
    if (kind == "silence" && rest.empty()) {
        plan.kind = InputPlan::Kind::Silence;
    } else if (kind == "sine") {
        plan.kind = InputPlan::Kind::Sine;
        const std::size_t second = rest.find(':');
        plan.frequency = positiveNumber(given, rest.substr(0, second), "the frequency");
        if (second != std::string::npos) {
            plan.amplitude = positiveNumber(given, rest.substr(second + 1), "the amplitude");
        }
    } else if (kind == "impulse") {
        plan.kind = InputPlan::Kind::Impulse;
        if (colon != std::string::npos) {
            plan.amplitude = positiveNumber(given, rest, "the amplitude");
        }
    } else {
        plan.kind = InputPlan::Kind::File;
        plan.path = source;
        // A channel after the file's name: "take.wav:2".
        const std::size_t last = source.rfind(':');
        if (last != std::string::npos && last > 0 && last + 1 < source.size() &&
            source.find_first_not_of("0123456789", last + 1) == std::string::npos) {
            plan.path = source.substr(0, last);
            const std::optional<double> channel = finiteNumber(source.substr(last + 1));
            if (!channel || *channel < 1.0 || *channel > std::numeric_limits<int>::max()) {
                throw UsageError(given + ": the channel after the file's name counts from 1");
            }
            plan.channel = static_cast<int>(*channel);
        }
    }
    return plan;
}

SoundFileInfo readSoundFileInfo(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = openSoundFile(path, info);
    sf_close(file);
    return {info.frames, info.channels, info.samplerate};
}

std::unique_ptr<InputSignal> openInput(const InputPlan& plan, double sampleRate) {
    switch (plan.kind) {
    case InputPlan::Kind::Sine:
        return std::make_unique<Sine>(plan.frequency, plan.amplitude, sampleRate);
    case InputPlan::Kind::Impulse:
        return std::make_unique<Impulse>(plan.amplitude);
    case InputPlan::Kind::File:
        return std::make_unique<WavInput>(plan, sampleRate);
    case InputPlan::Kind::Silence:
        break;
    }
    return std::make_unique<Silence>();
}

}  // namespace kx::tool
