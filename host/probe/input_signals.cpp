#include "host/probe/input_signals.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "host/probe/block_check.h"

namespace kx::host {
namespace {

constexpr float HugeLevel = 1.0e30f;
constexpr uint32_t SignBit = 0x80000000U;
constexpr uint32_t MantissaBits = 0x007FFFFFU;

// How often an input of a mixed signal draws a new one at a block: about every fourth block.
constexpr uint32_t RedrawOneIn = 4;

}  // namespace

void InputSignals::setMix(std::span<const Signal> mix) {
    mix_.assign(mix.begin(), mix.end());
    for (Input& input : inputs_) {
        input.drawn = false;
    }
}

void InputSignals::restart(uint64_t seed, std::span<const Signal> mix) {
    state_ = seed | 1U;
    inputs_.clear();
    mix_.assign(mix.begin(), mix.end());
    gaveSubnormals_ = false;
}

// A 64-bit xorshift: cheap enough for every sample, and the same from the same seed.
uint32_t InputSignals::next() noexcept {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ >> 32);
}

float InputSignals::noise() noexcept {
    return static_cast<float>(static_cast<int32_t>(next()) >> 8) * 0x1p-23f;
}

double InputSignals::unit() noexcept { return static_cast<double>(next()) * 0x1p-32; }

void InputSignals::draw(Input& input) {
    input.drawn = true;
    input.signal = mix_.empty() ? Signal::Silence : mix_[next() % mix_.size()];
    input.level = noise();
    if (next() % 4 == 0) {
        input.level = input.level < 0.0f ? -1.0f : 1.0f;  // full scale, now and then
    }
    input.phase = unit();
    // From about 20 Hz to 21.6 kHz at 48 kHz, evenly over the octaves.
    input.step = 0.0004 * std::exp2(unit() * 10.0);
    input.period = 1 + static_cast<int32_t>(next() % 4800);
    input.countdown = static_cast<int32_t>(next() % static_cast<uint32_t>(input.period));
    gaveSubnormals_ = gaveSubnormals_ || input.signal == Signal::Subnormal;
}

void InputSignals::fill(Input& input, std::span<float> samples) noexcept {
    switch (input.signal) {
    case Signal::Silence:
        std::fill(samples.begin(), samples.end(), 0.0f);
        break;
    case Signal::Noise:
        for (float& sample : samples) {
            sample = noise();
        }
        break;
    case Signal::Sine:
        for (float& sample : samples) {
            sample =
                input.level * static_cast<float>(std::sin(2.0 * std::numbers::pi * input.phase));
            input.phase += input.step;
            input.phase -= std::floor(input.phase);
        }
        break;
    case Signal::Impulses:
        for (float& sample : samples) {
            sample = input.countdown == 0 ? input.level : 0.0f;
            input.countdown = input.countdown == 0 ? input.period - 1 : input.countdown - 1;
        }
        break;
    case Signal::Dc:
        std::fill(samples.begin(), samples.end(), input.level);
        break;
    case Signal::FullScale:
        for (float& sample : samples) {
            sample = (next() & 1U) != 0 ? 1.0f : -1.0f;
        }
        break;
    case Signal::Huge:
        for (float& sample : samples) {
            sample = noise() * HugeLevel;
        }
        break;
    case Signal::Subnormal:
        for (float& sample : samples) {
            const uint32_t bits = next();
            sample = std::bit_cast<float>((bits & SignBit) | std::max(bits & MantissaBits, 1U));
        }
        break;
    }
}

void InputSignals::beforeBlock(AudioBlock& block) {
    if (inputs_.size() < block.pins.size()) {
        inputs_.resize(block.pins.size());
    }
    const auto start = static_cast<std::size_t>(std::max(block.start, 0));
    const auto count = static_cast<std::size_t>(std::max(block.count, 0));
    const std::size_t needed = start + count + static_cast<std::size_t>(GuardSamples);
    for (std::size_t index = 0; index < block.pins.size(); ++index) {
        if (block.pins[index].direction != PinDirection::Input || !holdsSamples(block, index)) {
            continue;
        }
        std::vector<float>& buffer = block.buffers[index];
        if (buffer.size() < needed) {
            buffer.resize(needed);
        }
        Input& input = inputs_[index];
        if (!input.drawn || (mix_.size() > 1 && next() % RedrawOneIn == 0)) {
            draw(input);
        }
        const std::span<float> whole(buffer);
        for (float& sample : whole.first(start)) {
            sample = noise();
        }
        fill(input, whole.subspan(start, count));
        for (float& sample : whole.subspan(start + count)) {
            sample = noise();
        }
    }
}

}  // namespace kx::host
