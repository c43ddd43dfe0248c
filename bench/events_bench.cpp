// Events on the clock's audio path, through its dispatcher and process entry as the host
// calls them: whole blocks with 0, 1, 8 and 64 events; N events handed over in time order,
// in reverse and at random, then processed; a burst of 100 000 shuffled events followed by
// process calls of 64 samples; 100 000 far-future events queued while one late event
// arrives in every block. Ratios measured in the same run follow the table.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "bench/bench_host.h"
#include "bench/ratio_reporter.h"

namespace {

using kx::bench::BenchHost;
using kx::bench::format;

constexpr int32_t Block = 1024;
constexpr int32_t EventCounts[] = {0, 1, 8, 64};
constexpr int32_t QueueSizes[] = {10, 100, 1000, 10000, 100000};
constexpr int32_t BurstSize = 100000;
constexpr int32_t BurstBlock = 64;
constexpr int32_t BurstDrains = 5;
constexpr int32_t FarBlocks[] = {64, 1024};

kx::ModuleEvent divideEvent(uint32_t time) {
    return kx::ModuleEvent{time, kx::EventType::PinUpdate,    kx::PinState::ChangedOnce,
                           4,    bpm_clock::Pin::PulseDivide, nullptr};
}

std::vector<uint32_t> offsets(int32_t count, bool shuffled) {
    std::vector<uint32_t> list(static_cast<std::size_t>(count));
    std::iota(list.begin(), list.end(), 0u);
    if (shuffled) {
        std::shuffle(list.begin(), list.end(), std::mt19937(5));
    }
    return list;
}

double secondsOf(std::chrono::steady_clock::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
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
    std::vector<uint32_t> stamps = offsets(count, order == Order::Random);
    if (order == Order::Reverse) {
        std::reverse(stamps.begin(), stamps.end());
    }
    for (auto _ : state) {
        const uint32_t clock = host.sampleClock();
        for (uint32_t offset : stamps) {
            host.sendEvent(divideEvent(clock + offset));
        }
        host.process(count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// One timed process call, and whether the system took the processor from it: a call that
// the scheduler preempted or that faulted a page in took the machine's time, not its own.
struct TimedCall {
    double seconds;
    bool preempted;
    bool faulted;
};

// A burst of 100 000 events for the next 100 000 samples, handed over shuffled, then the
// process calls of 64 samples that apply them, 64 each: every call, in order. Every drain
// does the same work call by call (the same shuffle), so a call that the queue makes slow
// is slow at the same place in every drain.
std::vector<TimedCall> drainAfterBurst() {
    const std::vector<uint32_t> stamps = offsets(BurstSize, true);
    BenchHost host({.blockSize = BurstBlock});
    host.process(BurstBlock);
    const uint32_t clock = host.sampleClock();
    for (uint32_t offset : stamps) {
        host.sendEvent(divideEvent(clock + offset));
    }
    kx::ModuleRecord* record = host.record();
    std::vector<TimedCall> calls;
    for (int32_t call = 0; call < BurstSize / BurstBlock; ++call) {
        rusage before{};
        rusage after{};
        getrusage(RUSAGE_THREAD, &before);
        const auto began = std::chrono::steady_clock::now();
        record->process(record, 0, BurstBlock);
        const auto ended = std::chrono::steady_clock::now();
        getrusage(RUSAGE_THREAD, &after);
        calls.push_back(
            {secondsOf(ended - began), after.ru_nivcsw != before.ru_nivcsw,
             after.ru_minflt != before.ru_minflt || after.ru_majflt != before.ru_majflt});
        host.advance(BurstBlock);
    }
    return calls;
}

// Runs the drains and prints, per drain, its calls' times and how many were over the bound,
// with those the system preempted or that faulted a page in. Every drain does the same work
// call by call, so the honest cost of call i is the median of its drains, which a slow
// spell of the machine during one drain does not move: the target is judged by that.
// KX_BURST_TIMES=<file> writes every call's time in each drain there, a line per call.
void reportDrains(double bound) {
    std::vector<std::vector<double>> secondsByDrain;
    std::vector<bool> everOver;
    for (int32_t drain = 0; drain < BurstDrains; ++drain) {
        const std::vector<TimedCall> calls = drainAfterBurst();
        std::vector<double> seconds;
        std::size_t over = 0;
        int preempted = 0;
        int faulted = 0;
        everOver.resize(calls.size(), false);
        for (std::size_t i = 0; i < calls.size(); ++i) {
            seconds.push_back(calls[i].seconds);
            if (calls[i].seconds * 1e9 > bound) {
                ++over;
                preempted += calls[i].preempted ? 1 : 0;
                faulted += calls[i].faulted ? 1 : 0;
                everOver[i] = true;
            }
        }
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        std::printf(
            "  drain %d: first %.1f us, slowest %.1f us, 99.9th percentile %.1f us, "
            "median %.1f us; %zu of %zu calls over the bound, of them %d preempted and "
            "%d with a page fault\n",
            drain + 1, seconds.front() * 1e6, sorted.back() * 1e6,
            sorted[sorted.size() * 999 / 1000] * 1e6, sorted[sorted.size() / 2] * 1e6, over,
            sorted.size(), preempted, faulted);
        secondsByDrain.push_back(seconds);
    }
    const std::size_t callCount = secondsByDrain.front().size();
    std::vector<double> medians;
    std::size_t overByMedian = 0;
    std::size_t slowest = 0;
    for (std::size_t i = 0; i < callCount; ++i) {
        std::vector<double> times;
        for (const std::vector<double>& seconds : secondsByDrain) {
            times.push_back(seconds[i]);
        }
        std::sort(times.begin(), times.end());
        medians.push_back(times[times.size() / 2]);
        overByMedian += medians.back() * 1e9 > bound ? 1U : 0U;
        slowest = medians.back() > medians[slowest] ? i : slowest;
    }
    std::vector<double> sortedMedians = medians;
    std::sort(sortedMedians.begin(), sortedMedians.end());
    std::printf(
        "  each call by the median of its %d drains: slowest %.1f us (call %zu), 99.9th "
        "percentile %.1f us, median %.1f us; %zu of %zu calls over the bound (%s)\n",
        BurstDrains, medians[slowest] * 1e6, slowest,
        sortedMedians[sortedMedians.size() * 999 / 1000] * 1e6,
        sortedMedians[sortedMedians.size() / 2] * 1e6, overByMedian, callCount,
        overByMedian == 0 ? "met" : "not met");
    std::printf("  raw: %zu calls over the bound in one drain at least\n",
                static_cast<std::size_t>(std::count(everOver.begin(), everOver.end(), true)));
    if (const char* path = std::getenv("KX_BURST_TIMES")) {
        if (FILE* file = std::fopen(path, "w")) {
            for (std::size_t i = 0; i < callCount; ++i) {
                for (const std::vector<double>& seconds : secondsByDrain) {
                    std::fprintf(file, "%.3f ", seconds[i] * 1e6);
                }
                std::fprintf(file, "\n");
            }
            std::fclose(file);
        }
    }
}

// Blocks with 100 000 events queued for far in the future (2^30 samples on), or none, and
// in every block one event that arrives late (stamped inside the block, earlier than all
// that wait), or none. Items are blocks.
void farFuture(benchmark::State& state, bool queued, bool lateArrival, int32_t block) {
    BenchHost host({.blockSize = block});
    host.process(block);
    if (queued) {
        const uint32_t far = host.sampleClock() + (1u << 30);
        for (uint32_t offset : offsets(BurstSize, false)) {
            host.sendEvent(divideEvent(far + offset));
        }
    }
    for (auto _ : state) {
        if (lateArrival) {
            host.sendEvent(divideEvent(host.sampleClock() + static_cast<uint32_t>(block / 2)));
        }
        host.process(block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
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

std::string farName(const char* form, int32_t block) { return format("far/%s/%d", form, block); }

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
    for (int32_t block : FarBlocks) {
        benchmark::RegisterBenchmark(farName("no-events", block).c_str(), farFuture, false, false,
                                     block);
        benchmark::RegisterBenchmark(farName("one-late-event", block).c_str(), farFuture, false,
                                     true, block);
        benchmark::RegisterBenchmark(farName("queued-and-one-late-event", block).c_str(), farFuture,
                                     true, true, block);
    }
    kx::bench::RatioReporter reporter;
    kx::bench::RatioReporter::runAll(argc, argv, reporter);

    std::printf("\nA block of 1024 samples, against the same block without events:\n");
    for (int32_t events : {1, 8, 64}) {
        reporter.printRatio(format("with %d events", events),
                            format("block-1024/events/%d", events), "block-1024/events/0");
    }
    std::printf(
        "\nCost per event, against 10 events in the same order, and shuffled against in "
        "order:\n");
    for (Order order : {Order::InOrder, Order::Reverse, Order::Random}) {
        for (int32_t size : QueueSizes) {
            const std::string run = format("%s/%d", nameOf(order), size);
            reporter.printRatio(run, run, format("%s/10", nameOf(order)));
        }
    }
    for (int32_t size : QueueSizes) {
        reporter.printRatio(format("shuffled / in order, N = %d", size),
                            format("queue/random/%d", size), format("queue/in-order/%d", size),
                            size == 10000 ? "at most 2" : "");
    }

    // A call that applies k events may cost k x 2 x the in-order cost per event + 50 us.
    const double perEvent = reporter.nanosecondsPerItem("queue/in-order/10000");
    const double bound = BurstBlock * 2.0 * perEvent + 50000.0;
    std::printf(
        "\nAfter a burst of %d shuffled events, the %d process calls of %d samples "
        "(%d events each) that apply them, in %d drains:\n",
        BurstSize, BurstSize / BurstBlock, BurstBlock, BurstBlock, BurstDrains);
    reportDrains(bound);
    std::printf("  target: every call at most %.1f us (%d x 2 x %.1f ns in order + 50 us)\n",
                bound / 1000.0, BurstBlock, perEvent);
    std::printf(
        "\n%d far-future events queued, one late arrival per block, against a block "
        "without events:\n",
        BurstSize);
    for (int32_t block : FarBlocks) {
        reporter.printRatio(format("block %d: queued and one late / no events", block),
                            farName("queued-and-one-late-event", block),
                            farName("no-events", block), block == 1024 ? "at most 2" : "");
        reporter.printRatio(format("block %d: one late alone / no events", block),
                            farName("one-late-event", block), farName("no-events", block));
        reporter.printRatio(format("block %d: queued and one late / one late alone", block),
                            farName("queued-and-one-late-event", block),
                            farName("one-late-event", block));
    }
    benchmark::Shutdown();
    return 0;
}
