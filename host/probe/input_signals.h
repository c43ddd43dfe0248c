#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/run/host_probe.h"
#include "host/run/probe_list.h"

namespace kx::host {

// What a host may feed an audio input. Every one is finite: Huge stays within ±1e30, so that
// a module passing it on at any sane gain stays finite too.
enum class Signal { Silence, Noise, Sine, Impulses, Dc, FullScale, Huge, Subnormal };

// Every signal but Subnormal: the ones a module must turn into finite, normal outputs.
inline constexpr Signal NormalSignals[] = {Signal::Silence,  Signal::Noise, Signal::Sine,
                                           Signal::Impulses, Signal::Dc,    Signal::FullScale,
                                           Signal::Huge};
inline constexpr Signal AllSignals[] = {Signal::Silence,  Signal::Noise,    Signal::Sine,
                                        Signal::Impulses, Signal::Dc,       Signal::FullScale,
                                        Signal::Huge,     Signal::Subnormal};

// Fills the whole buffer of every audio input before each block, from a seed of its own: the
// block's samples carry a signal drawn from the mix (each input its own, drawn again now and
// then), and the samples outside the block carry noise, so that a write there shows.
class InputSignals final : public HostProbe {
public:
    template <Probed Object>
    InputSignals(Object& object, uint64_t seed) : HostProbe(object.probes()), state_(seed | 1U) {}

    // The signals to draw from from the next block on; with one signal, each input keeps
    // what it drew (one DC level, one sine) for as long as the mix stands.
    void setMix(std::span<const Signal> mix);
    // Starts again from `seed` with `mix`, as a probe made now would: the same seed and mix
    // feed the same samples, whatever the probe fed before.
    void restart(uint64_t seed, std::span<const Signal> mix);
    // Whether an input has carried subnormal samples since the probe was made.
    bool gaveSubnormals() const noexcept { return gaveSubnormals_; }

    void beforeBlock(AudioBlock& block) override;

private:
    // One input's signal, and where it stands in it.
    struct Input {
        bool drawn = false;
        Signal signal = Signal::Silence;
        float level = 0.0f;     // DC's level, a sine's or an impulse's amplitude
        double phase = 0.0;     // a sine's, in cycles
        double step = 0.0;      // a sine's frequency, in cycles per sample
        int32_t period = 1;     // samples from one impulse to the next
        int32_t countdown = 0;  // samples to the next impulse
    };

    uint32_t next() noexcept;
    float noise() noexcept;  // uniform in [-1, 1)
    double unit() noexcept;  // uniform in [0, 1)
    void draw(Input& input);
    void fill(Input& input, std::span<float> samples) noexcept;

    uint64_t state_;
    std::vector<Signal> mix_{std::begin(NormalSignals), std::end(NormalSignals)};
    std::vector<Input> inputs_;
    bool gaveSubnormals_ = false;
};

}  // namespace kx::host
