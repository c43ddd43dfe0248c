#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "host/describe/plugin_description.h"

namespace kx::tool {

// What feeds one audio input of a render: silence, a sine, a single impulse at the first
// sample, or one channel of a WAV file (silence after its end).
struct InputPlan {
    enum class Kind { Silence, Sine, Impulse, File };

    int32_t pin = 0;
    std::string name;
    Kind kind = Kind::Silence;
    double frequency = 0.0;  // a sine's, in Hz
    double amplitude = 1.0;  // a sine's peak, an impulse's height
    std::string path;        // a file's; "-" for standard input
    int channel = 1;         // the file's channel that feeds the input, from 1
};

// A sound file as its header describes it.
struct SoundFileInfo {
    int64_t frames = 0;
    int channels = 0;
    int sampleRate = 0;
};

// Reads the header of a sound file. Throws HostError naming a file that cannot be read.
SoundFileInfo readSoundFileInfo(const std::string& path);

// "NAME=SOURCE" of --input: NAME an audio input's name; SOURCE "silence", "sine:FREQ[:AMP]",
// "impulse[:AMP]", or the path of a WAV file ("-" for standard input), followed by ":C" for
// its channel C. Throws UsageError naming the option.
InputPlan parseInput(const host::PluginDescription& description, std::string_view text);

// The samples of one input, block after block in order.
class InputSignal {
public:
    InputSignal() = default;
    InputSignal(const InputSignal&) = delete;
    InputSignal& operator=(const InputSignal&) = delete;
    virtual ~InputSignal() = default;

    // The samples from `firstSample` on, as many as `samples` holds.
    virtual void fill(int64_t firstSample, std::span<float> samples) = 0;
};

// Opens what the plan names at the render's rate. Throws HostError naming a WAV file that
// cannot be read, whose sample rate is not the render's or that lacks the channel.
std::unique_ptr<InputSignal> openInput(const InputPlan& plan, double sampleRate);

}  // namespace kx::tool
