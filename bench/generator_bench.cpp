// The clock's generator alone, called as processBlock calls it, against its per-sample form
// (the state in members) and against the floor: three float buffers of the same size filled
// as fast as plain code fills them (the faster of its two forms at each size), compiled with
// the plug-in's flags. The host does nothing
// in the timed loop beyond moving its beat on. Ratios measured in the same run follow the
// table.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/floor_fill.h"
#include "bench/ratio_reporter.h"

namespace {

using kx::bench::BenchHost;
using kx::bench::format;

constexpr int32_t BlockSizes[] = {32, 64, 256, 1024, 4096};
constexpr int16_t Divides[] = {1, 4, 24};

void generator(benchmark::State& state, bool perSample, int16_t divide, bool playing,
               int32_t block) {
    BenchHost host(
        {.blockSize = block, .divide = divide, .playing = playing, .perSample = perSample});
    host.process(block);  // the divide's event and the first tick, outside the timed loop
    kx::BpmClock& clock = host.clock();
    for (auto _ : state) {
        if (perSample) {
            clock.generatePerSample(0, block);
        } else {
            clock.generate(0, block);
        }
        host.advance(block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block);
}

using FillFunction = void (*)(float*, float*, float*, int32_t, float, float, float) noexcept;

void floorFill(benchmark::State& state, FillFunction fillThree, int32_t block) {
    const auto size = static_cast<std::size_t>(block);
    std::vector<float> first(size);
    std::vector<float> second(size);
    std::vector<float> third(size);
    float value = 0.5f;
    for (auto _ : state) {
        fillThree(first.data(), second.data(), third.data(), block, value, 12.0f, 1.0f);
        benchmark::DoNotOptimize(first.data());
        benchmark::ClobberMemory();
        value = 0.5f - value;
    }
    state.SetItemsProcessed(state.iterations() * block);
}

std::string nameOf(const char* form, int16_t divide, bool playing, int32_t block) {
    return format("%s/divide:%d/%s/%d", form, divide, playing ? "playing" : "stopped", block);
}

// The faster of the two forms of the floor at this block size.
std::string floorOf(const kx::bench::RatioReporter& reporter, int32_t block) {
    const std::string threeLoops = format("floor/three-loops/%d", block);
    const std::string oneLoop = format("floor/one-loop/%d", block);
    return reporter.nanosecondsPerItem(oneLoop) < reporter.nanosecondsPerItem(threeLoops)
               ? oneLoop
               : threeLoops;
}

}  // namespace

int main(int argc, char** argv) {
    for (int32_t block : BlockSizes) {
        benchmark::RegisterBenchmark(format("floor/three-loops/%d", block).c_str(), floorFill,
                                     &kx::bench::fillThreeLoops, block);
        benchmark::RegisterBenchmark(format("floor/one-loop/%d", block).c_str(), floorFill,
                                     &kx::bench::fillOneLoop, block);
    }
    for (bool playing : {false, true}) {
        for (int16_t divide : Divides) {
            for (bool perSample : {false, true}) {
                for (int32_t block : BlockSizes) {
                    benchmark::RegisterBenchmark(
                        nameOf(perSample ? "per-sample" : "runs", divide, playing, block).c_str(),
                        generator, perSample, divide, playing, block);
                }
            }
        }
    }
    kx::bench::RatioReporter reporter;
    kx::bench::RatioReporter::runAll(argc, argv, reporter);

    std::printf("\nTime per sample, measured in this run:\n");
    for (bool playing : {false, true}) {
        for (int16_t divide : Divides) {
            for (int32_t block : BlockSizes) {
                const std::string runs = nameOf("runs", divide, playing, block);
                const char* transport = playing ? "playing" : "stopped";
                reporter.printRatio(
                    format("%s, divide %d, block %d: runs / floor", transport, divide, block), runs,
                    floorOf(reporter, block));
                reporter.printRatio(
                    format("%s, divide %d, block %d: per-sample / runs", transport, divide, block),
                    nameOf("per-sample", divide, playing, block), runs);
            }
        }
    }
    std::printf(
        "\nTargets: runs / floor at most 1.25 (stopped, divide 4, block 1024) and 1.5\n"
        "(playing, divide 24, block 1024); per-sample / runs at least 10 (stopped,\n"
        "divide 4, block 1024).\n");
    benchmark::Shutdown();
    return 0;
}
