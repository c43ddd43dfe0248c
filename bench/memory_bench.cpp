// The clock's resident memory per instance at the block sizes hosts use: 1000 instances made,
// opened and run for a few blocks with a few events, against their three output buffers
// (the host's, made and touched before the count begins). Prints a table; no timing.
#include <cstdio>

#include "bench/bench_host.h"

namespace {

constexpr int32_t Instances = 1000;
constexpr int32_t BlockSizes[] = {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};
constexpr int32_t BlocksRun = 8;
constexpr int32_t EventsPerBlock = 4;

}  // namespace

int main() {
    std::printf(
        "Resident memory per clock instance (%d instances), against its three output "
        "buffers:\n",
        Instances);
    std::printf("  %6s %12s %12s %8s   target: at most 2\n", "block", "instance", "buffers",
                "ratio");
    for (int32_t block : BlockSizes) {
        kx::bench::BenchHost host({.blockSize = block, .instances = Instances, .openNow = false});
        const long before = kx::bench::residentBytes();
        host.open();
        for (int32_t k = 0; k < BlocksRun; ++k) {
            for (int32_t instance = 0; instance < Instances; ++instance) {
                for (int32_t e = 0; e < EventsPerBlock; ++e) {
                    host.sendEvent(
                        kx::ModuleEvent{
                            host.sampleClock() + static_cast<uint32_t>(e * block / EventsPerBlock),
                            kx::EventType::PinUpdate, kx::PinState::ChangedOnce, 4,
                            bpm_clock::Pin::PulseDivide, nullptr},
                        instance);
                }
            }
            host.process(block);
        }
        const double perInstance =
            static_cast<double>(kx::bench::residentBytes() - before) / Instances;
        const double buffers = 3.0 * static_cast<double>(block) * sizeof(float);
        std::printf("  %6d %10.0f B %10.0f B %7.2fx\n", block, perInstance, buffers,
                    perInstance / buffers);
    }
    return 0;
}
