// Events on the clock's audio path, through its dispatcher and process entry as the host
// calls them: whole blocks with 0, 1, 8 and 64 events, and the queue with N events handed
// over in time order, in reverse and at random, then processed. Ratios measured in the same
// run follow the table.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/ratio_reporter.h"

namespace {

using kx::bench::BenchHost;

constexpr int32_t Block = 1024;
constexpr int32_t EventCounts[] = {0, 1, 8, 64};
constexpr int32_t QueueSizes[] = {10, 100, 1000, 10000, 100000};

kx::ModuleEvent divideEvent(uint32_t time) {
    return kx::ModuleEvent{time, kx::EventType::PinUpdate, 1, 4, 3, nullptr};
}

// One block of 1024 samples with `events` Pulse Divide events spread over it, handed over
// before the block as the host does. Items are blocks.
void blockWithEvents(benchmark::State& state) {
    const auto events = static_cast<int32_t>(state.range(0));
    BenchHost host({.blockSize = Block, .playing = true});
    host.process(Block);
    for (auto _ : state) {
        for (int32_t k = 0; k < events; ++k) {
            host.sendEvent(
                divideEvent(host.sampleClock() + static_cast<uint32_t>(k * Block / events)));
        }
        host.process(Block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

enum class Order { InOrder, Reverse, Random };

// N events handed over for one block of N samples, one stamp per sample, in the given
// order, then the block processed. Items are events.
void queue(benchmark::State& state, Order order) {
    const auto count = static_cast<int32_t>(state.range(0));
    BenchHost host({.blockSize = count});
    host.process(count);
    std::vector<uint32_t> offsets(static_cast<std::size_t>(count));
    std::iota(offsets.begin(), offsets.end(), 0u);
    if (order == Order::Reverse) {
        std::reverse(offsets.begin(), offsets.end());
    } else if (order == Order::Random) {
        std::shuffle(offsets.begin(), offsets.end(), std::mt19937(5));
    }
    for (auto _ : state) {
        const uint32_t clock = host.sampleClock();
        for (uint32_t offset : offsets) {
            host.sendEvent(divideEvent(clock + offset));
        }
        host.process(count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

const char* nameOf(Order order) {
    switch (order) {
    case Order::InOrder:
        return "queue/in-order";
    case Order::Reverse:
        return "queue/reverse";
    default:
        return "queue/random";
    }
}

}  // namespace

int main(int argc, char** argv) {
    auto* blocks = benchmark::RegisterBenchmark("block-1024/events", blockWithEvents);
    for (int32_t events : EventCounts) {
        blocks->Arg(events);
    }
    for (Order order : {Order::InOrder, Order::Reverse, Order::Random}) {
        auto* run = benchmark::RegisterBenchmark(nameOf(order), queue, order);
        for (int32_t size : QueueSizes) {
            run->Arg(size);
        }
    }
    kx::bench::RatioReporter reporter;
    kx::bench::RatioReporter::runAll(argc, argv, reporter);

    std::printf("\nA block of 1024 samples, against the same block without events:\n");
    for (int32_t events : {1, 8, 64}) {
        reporter.printRatio(kx::bench::format("with %d events", events),
                            kx::bench::format("block-1024/events/%d", events),
                            "block-1024/events/0");
    }
    std::printf("\nCost per event, against 10 events in the same order:\n");
    for (Order order : {Order::InOrder, Order::Reverse, Order::Random}) {
        for (int32_t size : QueueSizes) {
            const std::string run = kx::bench::format("%s/%d", nameOf(order), size);
            reporter.printRatio(run, run, kx::bench::format("%s/10", nameOf(order)));
        }
    }
    std::printf("\nTarget: in order, the cost per event within a factor of 2 from 10 to 100000.\n");
    benchmark::Shutdown();
    return 0;
}
