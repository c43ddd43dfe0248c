// Drives the example gain as the host does, through the installed host library: an input of
// 0.25 at a Gain of 3 comes out as 0.75 on every sample of the block, and only there.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <span>

#include "host/run/single_part_host.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gain_check PLUGIN\n");
        return 2;
    }
    constexpr int32_t InPin = 0;
    constexpr int32_t GainPin = 1;
    constexpr int32_t OutPin = 2;
    constexpr int32_t Start = 5;
    constexpr int32_t Count = 60;
    try {
        const kx::host::SinglePartPlugin plugin(argv[1]);
        kx::host::SinglePartInstance instance(plugin);
        instance.setSampleRate(44100.0f);
        instance.setBlockSize(Start + Count);
        instance.open();
        instance.setInputFeed([](int32_t pin, std::span<float> samples) {
            if (pin == InPin) {
                for (float& sample : samples) {
                    sample = 0.25f;
                }
            }
        });
        instance.setPinNow(GainPin, std::bit_cast<int32_t>(3.0f));
        instance.process(Start, Count);
        const std::span<const float> out = instance.output(OutPin);
        int wrong = 0;
        for (const float sample : out) {
            wrong += sample != 0.75f ? 1 : 0;
        }
        if (out.size() != Count || wrong != 0 || !instance.blockCheck().clean()) {
            std::fprintf(stderr, "gain_check: %zu samples, %d not 0.75, block %s\n", out.size(),
                         wrong, instance.blockCheck().clean() ? "clean" : "not clean");
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gain_check: %s\n", error.what());
        return 1;
    }
    std::printf("gain_check: %d samples of 0.25 at Gain 3 gave 0.75\n", Count);
    return 0;
}
