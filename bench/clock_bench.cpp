// What the clock costs on the audio path, measured through the reference host. The numbers
// that matter are the ratios printed at the end, measured in the same run: what locking to
// the transport, an event in every block and short blocks cost against free running.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "bpm_clock/clock_pins.h"
#include "host/run/single_part_host.h"

namespace {

enum class Scenario { FreeRunning, Locked, EventEveryBlock };

void clockBlocks(benchmark::State& state, Scenario scenario) {
    const kx::host::SinglePartPlugin plugin(KX_BPM_CLOCK_PATH);
    kx::host::SinglePartInstance instance(plugin);
    const auto blockSize = static_cast<int32_t>(state.range(0));
    instance.setSampleRate(48000.0f);
    instance.setBlockSize(blockSize);
    instance.open();
    if (scenario != Scenario::FreeRunning) {
        instance.transport().start();
    }
    int64_t blocks = 0;
    for (auto _ : state) {
        if (scenario == Scenario::EventEveryBlock) {
            instance.setPin(bpm_clock::Pin::PulseDivide, 4,
                            instance.sampleClock() + static_cast<uint32_t>(blockSize / 2));
        }
        instance.process(0, blockSize);
        if (++blocks % 1024 == 0) {
            instance.log().clear();  // the host logs every call; keep its memory flat
        }
    }
    state.SetItemsProcessed(blocks * blockSize);
}

BENCHMARK_CAPTURE(clockBlocks, FreeRunning, Scenario::FreeRunning)->Arg(64)->Arg(4096);
BENCHMARK_CAPTURE(clockBlocks, Locked, Scenario::Locked)->Arg(64);
BENCHMARK_CAPTURE(clockBlocks, EventEveryBlock, Scenario::EventEveryBlock)->Arg(64);

}  // namespace

int main(int argc, char** argv) {
    kx::bench::RatioReporter reporter;
    kx::bench::RatioReporter::runAll(argc, argv, reporter);
    std::printf("\nCost per sample, against free running in blocks of 64:\n");
    reporter.printRatio("locked to a playing transport", "clockBlocks/Locked/64",
                        "clockBlocks/FreeRunning/64");
    reporter.printRatio("an event splitting every block", "clockBlocks/EventEveryBlock/64",
                        "clockBlocks/FreeRunning/64");
    reporter.printRatio("blocks of 4096", "clockBlocks/FreeRunning/4096",
                        "clockBlocks/FreeRunning/64");
    benchmark::Shutdown();
    return 0;
}
