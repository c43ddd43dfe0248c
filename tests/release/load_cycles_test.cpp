// A host that scans its module folder at every start, or reloads a patch's modules, loads
// and unloads a plug-in many times in one process: each cycle must leave the process as it
// was, its heap, its threads and its exception handlers.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "host/run/single_part_host.h"
#include "host/run/split_host.h"
#include "tests/release/process_state.h"

namespace kx::test {
namespace {

constexpr int Cycles = 3000;  // in each of two windows
// The first cycles may fill what the loader and the C runtime keep for a process's life.
constexpr int WarmUpCycles = 20;

struct Library {
    const char* name;
    std::function<void()> cycle;  // load, two instances opened, processed and closed, unload

    friend void PrintTo(const Library& library, std::ostream* out) { *out << library.name; }
};

void clockCycle() {
    const host::SinglePartPlugin plugin(KX_BPM_CLOCK_PATH);
    host::SinglePartInstance first(plugin);
    host::SinglePartInstance second(plugin);
    for (host::SinglePartInstance* instance : {&first, &second}) {
        instance->setSampleRate(44100.0f);
        instance->setBlockSize(64);
        instance->open();
        instance->process(0, 64);
    }
    EXPECT_TRUE(raiseOwedExceptions()) << "while the clock is loaded";
    first.close();
    second.close();
}

void switchCycle() {
    const host::SplitPlugin plugin(KX_PANEL_SWITCH_PATH);
    host::SplitInstance first(plugin);
    host::SplitInstance second(plugin);
    for (host::SplitInstance* instance : {&first, &second}) {
        instance->open(false);
        instance->processor().process(64);
    }
    EXPECT_TRUE(raiseOwedExceptions()) << "while the switch is loaded";
    first.processor().close();
    second.processor().close();
}

class LoadCycles : public testing::TestWithParam<Library> {};

TEST_P(LoadCycles, LeaveTheHeapTheThreadsAndTheExceptionHandlersAsTheyWere) {
    installOwnExceptionHandler();
    const auto runCycles = [](int cycles) {
        for (int cycle = 0; cycle < cycles && !testing::Test::HasFailure(); ++cycle) {
            GetParam().cycle();
        }
    };
    runCycles(WarmUpCycles);
    // A cycle that leaks leaves more behind in both windows of cycles. What the loader or the C
    // runtime takes once for the process's life shows in one of them at most: run by ctest,
    // whose environment differs, the process took 16 bytes once in the first window and
    // nothing in the second.
    const ProcessState before = processState();
    runCycles(Cycles);
    const ProcessState middle = processState();
    runCycles(Cycles);
    const ProcessState after = processState();
    EXPECT_TRUE(middle.heapInUse == before.heapInUse || after.heapInUse == middle.heapInUse)
        << "bytes in use: " << before.heapInUse << ", after " << Cycles << " cycles "
        << middle.heapInUse << ", after " << Cycles << " more " << after.heapInUse;
    EXPECT_EQ(after.threads, before.threads);
    EXPECT_TRUE(raiseOwedExceptions()) << "after the last unload";
}

#if defined(_WIN32)
// A constructor or thread-local storage callback that allocated would show here, where the
// cycles above show only what stays after unloading. The C runtime's start of a DLL takes
// one block, its list of what to run at unload (room for 32 functions), and frees it then.
TEST(PluginLoad, TakesNoMoreFromTheCRuntimesHeapThanItsExitList) {
    constexpr int64_t ExitList = 32 * sizeof(void*);
    for (const char* path : {KX_BPM_CLOCK_PATH, KX_PANEL_SWITCH_PATH}) {
        const int64_t taken = cRuntimeHeapTakenByLoading(path);
        EXPECT_GE(taken, 0) << path << " did not load";
        EXPECT_LE(taken, ExitList) << path;
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Plugins, LoadCycles,
                         testing::Values(Library{"Clock", clockCycle},
                                         Library{"Switch", switchCycle}),
                         [](const testing::TestParamInfo<Library>& library) {
                             return std::string(library.param.name);
                         });

}  // namespace
}  // namespace kx::test
