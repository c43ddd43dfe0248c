// The panel switch through the reference host: one press, which reaches the editor object as
// a pin-change notice through its dispatcher and makes it write all twelve pins through the
// host, and one process call of the processing object. The host's own work (its pin store,
// its log, its lookup of the calling record) is part of both. Ratios follow the table.
#include <benchmark/benchmark.h>
#include <cstdio>

#include "bench/ratio_reporter.h"
#include "bench/switch_press_bench.h"
#include "host/run/split_host.h"

namespace {

const kx::host::SplitPlugin& panelSwitch() {
    static const kx::host::SplitPlugin plugin(KX_PANEL_SWITCH_PATH);
    return plugin;
}

void pinChange(benchmark::State& state) {
    kx::host::SplitInstance instance(panelSwitch());
    instance.open(false);
    int32_t press = 0;
    for (auto _ : state) {
        instance.editor().press(press);
        press = (press + 2) % 12;  // the six switch inputs in turn
        if (instance.editor().log().calls().size() > 4096) {
            state.PauseTiming();
            instance.editor().log().clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void processCall(benchmark::State& state) {
    kx::host::SplitInstance instance(panelSwitch());
    instance.open(false);
    for (auto _ : state) {
        instance.processor().process(64);
        if (instance.processor().log().calls().size() > 4096) {
            state.PauseTiming();
            instance.processor().log().clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("switch/pin-change", pinChange);
    benchmark::RegisterBenchmark("switch/process-64", processCall);
    kx::bench::registerPressWithInstances();
    kx::bench::RatioReporter reporter;
    kx::bench::RatioReporter::runAll(argc, argv, reporter);
    std::printf("\nMeasured in this run:\n");
    reporter.printRatio("one pin change (twelve host writes) / one process call",
                        "switch/pin-change", "switch/process-64");
    kx::bench::printPressWithInstances(reporter);
    benchmark::Shutdown();
    return 0;
}
