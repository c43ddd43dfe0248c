// One press of the panel switch while 1 or 1,000 instances of it are made: the press reaches
// the last instance made, whose editor writes its twelve pins through the host; every write
// is a host call that finds its object from the record's address. The two should cost the
// same.
#include "bench/switch_press_bench.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/run/split_host.h"

namespace kx::bench {
namespace {

void pressWithInstances(benchmark::State& state, int64_t count) {
    static const host::SplitPlugin plugin(KX_PANEL_SWITCH_PATH);
    std::vector<std::unique_ptr<host::SplitInstance>> instances;
    for (int64_t made = 0; made < count; ++made) {
        instances.push_back(std::make_unique<host::SplitInstance>(plugin));
        instances.back()->open(false);
    }
    host::SplitEditor& editor = instances.back()->editor();
    int32_t press = 0;
    for (auto _ : state) {
        editor.press(press);
        press = (press + 2) % 12;  // the six switch inputs in turn
        if (editor.log().calls().size() > 4096) {
            state.PauseTiming();
            editor.log().clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

void registerPressWithInstances() {
    for (const int64_t count : {1, 1000}) {
        benchmark::RegisterBenchmark(
            format("switch/press/instances:%lld", static_cast<long long>(count)).c_str(),
            pressWithInstances, count);
    }
}

void printPressWithInstances(const RatioReporter& reporter) {
    reporter.printRatio("one press with 1,000 instances / with 1 (target 1.2 at most)",
                        "switch/press/instances:1000", "switch/press/instances:1");
}

}  // namespace kx::bench
