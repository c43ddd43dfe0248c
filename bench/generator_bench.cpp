// The clock on the audio path against the floor: three float buffers of the same size
// filled with constants by the fastest of several honest ways (bench/floor_fill.h), chosen
// at each block size in this run. The clock runs as a host calls it, through its process
// entry, alone and as 1, 10, 100 and 1000 instances in turn; its generator alone against
// its per-sample form; the process entry with 0 samples against an empty entry. Ratios
// measured in the same run follow the table.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/alternation.h"
#include "bench/bench_host.h"
#include "bench/floor_fill.h"
#include "bench/ratio_reporter.h"
#include "bench/shifting_buffers.h"

namespace {

using kx::bench::BenchHost;
using kx::bench::format;

constexpr int32_t BlockSizes[] = {16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};
constexpr int16_t Divides[] = {1, 4, 24};
constexpr int32_t InstanceCounts[] = {1, 10, 100, 1000};
constexpr int32_t InstanceBlocks[] = {64, 1024};

std::vector<kx::bench::FloorFill> floorFills() {
    std::vector<kx::bench::FloorFill> fills;
    for (int32_t k = 0; k < kx::bench::WaysPerLevel; ++k) {
        fills.push_back(kx::bench::FloorFillsAtO2[k]);
        fills.push_back(kx::bench::FloorFillsAtO3[k]);
    }
    return fills;
}

// One block through the process entry, as the host calls it.
void entryBlock(BenchHost& host, kx::ModuleRecord* record, int32_t block) {
    benchmark::DoNotOptimize(record);
    record->process(record, 0, block);
    host.advance(block);
    benchmark::ClobberMemory();
}

// The floor's three buffers of one block, filled one way, the first value changing from one
// fill to the next. The buffers are its own until it is told to fill others.
class FloorBlock {
public:
    FloorBlock(kx::bench::FillThree fillThree, int32_t block)
        : fillThree_(fillThree),
          block_(block),
          own_(3 * static_cast<std::size_t>(block)),
          buffers_{own_.data(), own_.data() + block, own_.data() + 2 * block} {}

    void fill() {
        fillThree_(buffers_[0], buffers_[1], buffers_[2], block_, value_, 12.0f, 1.0f);
        benchmark::DoNotOptimize(buffers_[0]);
        benchmark::ClobberMemory();
        value_ = 0.5f - value_;
    }

    void place(const kx::bench::ShiftingBuffers& buffers) {
        for (int32_t k = 0; k < 3; ++k) {
            buffers_[k] = buffers.buffer(k);
        }
    }

private:
    kx::bench::FillThree fillThree_;
    int32_t block_;
    std::vector<float> own_;
    float* buffers_[3];
    float value_ = 0.5f;
};

// A process call of 0 samples through the entry, or through an entry that does nothing,
// either called through a pointer the host loads for every call.
kx::ModuleProcessEntry volatile emptyEntry = &kx::bench::emptyProcess;

void zeroSampleCall(kx::ModuleRecord* record, bool empty) {
    benchmark::DoNotOptimize(record);
    if (empty) {
        emptyEntry(record, 0, 0);
    } else {
        record->process(record, 0, 0);
    }
    benchmark::ClobberMemory();
}

// Blocks through the process entry; items are samples.
void processEntry(benchmark::State& state, int16_t divide, bool playing, int32_t block) {
    BenchHost host({.blockSize = block, .divide = divide, .playing = playing});
    host.process(block);  // the divide's event and the first tick, outside the timed loop
    kx::ModuleRecord* record = host.record();
    for (auto _ : state) {
        entryBlock(host, record, block);
    }
    state.SetItemsProcessed(state.iterations() * block);
}

// The generator alone, or its per-sample form, called as processBlock calls it.
void generator(benchmark::State& state, bool perSample, int16_t divide, bool playing,
               int32_t block) {
    BenchHost host(
        {.blockSize = block, .divide = divide, .playing = playing, .perSample = perSample});
    host.process(block);
    kx::test::ReferenceClock* reference = perSample ? &host.reference() : nullptr;
    bpm_clock::BpmClock& clock = host.clock();
    for (auto _ : state) {
        if (reference != nullptr) {
            reference->generatePerSample(0, block);
        } else {
            clock.generate(0, block);
        }
        host.advance(block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block);
}

void floorFill(benchmark::State& state, kx::bench::FillThree fillThree, int32_t block) {
    FloorBlock floor(fillThree, block);
    for (auto _ : state) {
        floor.fill();
    }
    state.SetItemsProcessed(state.iterations() * block);
}

// The process entry with 0 samples (no event queued), or an empty entry; items are calls.
void zeroSamples(benchmark::State& state, bool empty) {
    BenchHost host({.blockSize = 64});
    host.process(64);
    kx::ModuleRecord* record = host.record();
    for (auto _ : state) {
        zeroSampleCall(record, empty);
    }
    state.SetItemsProcessed(state.iterations());
}

// Every instance in turn processes the block, as a host runs a patch; items are the
// samples of one instance, so that the time per item compares with one instance's.
void instances(benchmark::State& state, int32_t count, int32_t block) {
    BenchHost host({.blockSize = block, .playing = true, .instances = count});
    host.process(block);
    for (auto _ : state) {
        host.process(block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block * count);
}

std::string clockRun(const char* form, int16_t divide, bool playing, int32_t block) {
    return format("%s/divide:%d/%s/%d", form, divide, playing ? "playing" : "stopped", block);
}

std::string floorRun(const char* way, int32_t block) { return format("floor/%s/%d", way, block); }

// The fastest way of the floor at this block size in this run.
std::string fastestFloor(const kx::bench::RatioReporter& reporter, int32_t block) {
    std::string fastest;
    double best = -1.0;
    for (const kx::bench::FloorFill& fill : floorFills()) {
        const double time = reporter.nanosecondsPerItem(floorRun(fill.name, block));
        if (time > 0 && (best < 0 || time < best)) {
            best = time;
            fastest = floorRun(fill.name, block);
        }
    }
    return fastest;
}

void printFloorRatio(const kx::bench::RatioReporter& reporter, const char* transport,
                     int16_t divide, int32_t block) {
    const std::string floor = fastestFloor(reporter, block);
    reporter.printRatio(format("%s, divide %d, block %d: entry / floor (%s)", transport, divide,
                               block, floor.c_str() + 6),
                        clockRun("entry", divide, transport[0] == 'p', block), floor);
}

// The targets timed in alternation: the clock's entry against every way of the floor, or the
// 0-sample entry against an empty one, each run for about 50 us a round. The clock's and the
// floor's buffers move to a new place for every turn (bench/shifting_buffers.h).
constexpr int32_t AlternationRounds = 500;
constexpr int32_t SamplesPerTurn = 400 * 1024;
constexpr int32_t EmptyCallsPerTurn = 20000;

// A candidate's work: `place` once, to move the candidate's buffers, then `call` as many
// times as the round asks, in a loop of its own, so that the call is not made through the
// function object each time.
template <class Place, class Call>
kx::bench::Alternation::Work placedAndRepeated(Place place, Call call) {
    return [place, call](int32_t times) {
        place();
        for (int32_t i = 0; i < times; ++i) {
            call();
        }
    };
}

// The same for a candidate that writes no buffers.
template <class Call>
kx::bench::Alternation::Work repeated(Call call) {
    return placedAndRepeated([] {}, call);
}

void printAlternatedFloorRatio(int16_t divide, bool playing, int32_t block, const char* target) {
    BenchHost host({.blockSize = block, .divide = divide, .playing = playing});
    host.process(block);
    kx::ModuleRecord* record = host.record();
    const int32_t times = SamplesPerTurn / block;
    std::mt19937 placement(2);  // the same placements in every run
    kx::bench::Alternation alternation;
    kx::bench::ShiftingBuffers outputs(block);
    const int32_t entry = alternation.add(
        "entry", times,
        placedAndRepeated(
            [&] {
                outputs.shift(placement);
                host.placeOutputs(outputs.buffer(0), outputs.buffer(1), outputs.buffer(2));
            },
            [&] { entryBlock(host, record, block); }));
    std::vector<std::unique_ptr<FloorBlock>> floorBlocks;
    std::vector<std::unique_ptr<kx::bench::ShiftingBuffers>> floorBuffers;
    std::vector<int32_t> floors;
    for (const kx::bench::FloorFill& way : floorFills()) {
        FloorBlock* filled =
            floorBlocks.emplace_back(std::make_unique<FloorBlock>(way.fill, block)).get();
        kx::bench::ShiftingBuffers* buffers =
            floorBuffers.emplace_back(std::make_unique<kx::bench::ShiftingBuffers>(block)).get();
        floors.push_back(alternation.add(way.name, times,
                                         placedAndRepeated(
                                             [&placement, filled, buffers] {
                                                 buffers->shift(placement);
                                                 filled->place(*buffers);
                                             },
                                             [filled] { filled->fill(); })));
    }
    alternation.run(AlternationRounds);
    const int32_t floor = alternation.fastest(floors);
    kx::bench::printRatioLine(
        format("%s, divide %d, block %d: entry / floor (%s)", playing ? "playing" : "stopped",
               divide, block, alternation.name(floor).c_str()),
        alternation.medianRatio(entry, floor), target);
}

void printAlternatedZeroSampleRatio() {
    BenchHost host({.blockSize = 64});
    host.process(64);
    kx::ModuleRecord* record = host.record();
    kx::bench::Alternation alternation;
    const int32_t zero = alternation.add("entry", EmptyCallsPerTurn,
                                         repeated([record] { zeroSampleCall(record, false); }));
    const int32_t empty = alternation.add("empty", EmptyCallsPerTurn,
                                          repeated([record] { zeroSampleCall(record, true); }));
    alternation.run(AlternationRounds);
    kx::bench::printRatioLine("0 samples / empty entry", alternation.medianRatio(zero, empty),
                              "at most 2");
}

}  // namespace

int main(int argc, char** argv) {
    for (int32_t block : BlockSizes) {
        for (const kx::bench::FloorFill& fill : floorFills()) {
            benchmark::RegisterBenchmark(floorRun(fill.name, block).c_str(), floorFill, fill.fill,
                                         block);
        }
    }
    for (bool playing : {false, true}) {
        for (int16_t divide : Divides) {
            for (int32_t block : BlockSizes) {
                benchmark::RegisterBenchmark(clockRun("entry", divide, playing, block).c_str(),
                                             processEntry, divide, playing, block);
            }
            for (bool perSample : {false, true}) {
                benchmark::RegisterBenchmark(
                    clockRun(perSample ? "per-sample" : "generate", divide, playing, 1024).c_str(),
                    generator, perSample, divide, playing, 1024);
            }
        }
    }
    benchmark::RegisterBenchmark("entry/0-samples", zeroSamples, false);
    benchmark::RegisterBenchmark("empty-entry/0-samples", zeroSamples, true);
    for (int32_t block : InstanceBlocks) {
        for (int32_t count : InstanceCounts) {
            benchmark::RegisterBenchmark(format("instances:%d/%d", count, block).c_str(), instances,
                                         count, block);
        }
    }
    kx::bench::RatioReporter reporter;
    kx::bench::RatioReporter::runAll(argc, argv, reporter);

    std::printf(
        "\nThe targets, timed in alternation (the median over %d rounds of the ratio in\n"
        "each round, every way of the floor in every round, the fastest way named):\n",
        AlternationRounds);
    printAlternatedFloorRatio(4, false, 1024, "at most 1.2");
    printAlternatedFloorRatio(24, true, 1024, "at most 1.5");
    printAlternatedFloorRatio(4, false, 64, "at most 1.6");
    printAlternatedZeroSampleRatio();

    std::printf("\nThe clock through its process entry against the fastest floor at each size:\n");
    for (int32_t block : BlockSizes) {
        printFloorRatio(reporter, "stopped", 4, block);
    }
    for (int16_t divide : Divides) {
        printFloorRatio(reporter, "playing", divide, 1024);
        printFloorRatio(reporter, "stopped", divide, 1024);
    }
    std::printf("\nThe process entry with 0 samples against an empty entry:\n");
    reporter.printRatio("0 samples / empty entry", "entry/0-samples", "empty-entry/0-samples");
    std::printf("\nThe generator alone at block 1024:\n");
    for (bool playing : {false, true}) {
        for (int16_t divide : Divides) {
            const char* transport = playing ? "playing" : "stopped";
            reporter.printRatio(format("%s, divide %d: per-sample / generate", transport, divide),
                                clockRun("per-sample", divide, playing, 1024),
                                clockRun("generate", divide, playing, 1024));
            reporter.printRatio(format("%s, divide %d: entry / generate", transport, divide),
                                clockRun("entry", divide, playing, 1024),
                                clockRun("generate", divide, playing, 1024));
        }
    }
    std::printf("\nInstances in turn, per instance, against one instance (playing, divide 4):\n");
    for (int32_t block : InstanceBlocks) {
        for (int32_t count : InstanceCounts) {
            reporter.printRatio(format("%d instances, block %d", count, block),
                                format("instances:%d/%d", count, block),
                                format("instances:1/%d", block));
        }
    }
    benchmark::Shutdown();
    return 0;
}
