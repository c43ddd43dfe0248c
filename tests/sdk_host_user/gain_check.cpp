// Drives the example gain as the host does, through the installed host library: an input of
// 0.25 at a Gain of 3 comes out as 0.75 on every sample of the block, and only there. A
// library that is not there is reported as the host's error, which the program catches.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <span>
#include <string>

#include "host/probe/block_checker.h"
#include "host/run/host_error.h"
#include "host/run/single_part_host.h"
#include "single_part/module_base.h"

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
    static_assert(sizeof(kx::ModuleBase) > 0, "the framework's header is usable beside the host's");
    const std::string missing = std::string(argv[1]) + ".missing";
    try {
        const kx::host::SinglePartPlugin absent(missing);
        std::fprintf(stderr, "gain_check: %s loaded\n", missing.c_str());
        return 1;
    } catch (const kx::host::HostError& error) {
        if (std::string(error.what()).find(missing) == std::string::npos) {
            std::fprintf(stderr, "gain_check: the error does not name the file: %s\n",
                         error.what());
            return 1;
        }
    }
    try {
        const kx::host::SinglePartPlugin plugin(argv[1]);
        kx::host::SinglePartInstance instance(plugin);
        const kx::host::BlockChecker check(instance);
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
        if (out.size() != Count || wrong != 0 || !check.last().clean()) {
            std::fprintf(stderr, "gain_check: %zu samples, %d not 0.75, block %s\n", out.size(),
                         wrong, check.last().clean() ? "clean" : "not clean");
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gain_check: %s\n", error.what());
        return 1;
    }
    std::printf(
        "gain_check: %d samples of 0.25 at Gain 3 gave 0.75; a missing library was "
        "caught as the host's error\n",
        Count);
    return 0;
}
