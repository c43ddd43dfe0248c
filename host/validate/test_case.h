#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/probe/input_signals.h"
#include "host/probe/realtime_watch.h"
#include "host/validate/session.h"

namespace kx::host::validate {

// One test: run in a child of its own with a seed of its own.
struct TestCase {
    std::string group;
    std::string name;
    uint64_t seed;
    std::function<void(Session&)> run;
};

using TestBody = std::function<void(Session&)>;

// What one interface's tests do, group by group; buildTests lays them out, as many of each
// as the strictness asks for, in the same order for both interfaces.
struct InterfaceTests {
    std::vector<std::string> exports;  // exactly what the library must export
    TestBody loadUseUnload;            // one of the 100 rounds of loading
    TestBody describe;
    std::string guardedWhat;  // which records the guarded test hands over
    TestBody guarded;
    TestBody normalLives;
    int normalLifeTests = 1;
    std::vector<std::pair<std::string, TestBody>> oddOrders;
    TestBody dispatcherFuzz;
    std::vector<float> sampleRates;
    std::function<void(Session&, float)> processingAt;
    // Groups of this interface only: name, what one test is called, how many per strictness
    // step (tests = 1 + strictness * perStrictness, or strictness when 0 is given), the test.
    struct Group {
        std::string name;
        std::string testName;
        int perStrictness;
        TestBody run;
    };
    std::vector<Group> ownGroups;
    std::function<void(Session&, unsigned)> misaligned;
    std::string realtimeWhat;
    TestBody realtime;
    TestBody leaks;
    // One long run of audio with the inputs carrying one signal (see long_runs.h).
    std::function<void(Session&, Signal)> longRun;
};

std::vector<TestCase> buildTests(const InterfaceTests& interface, const ValidationOptions& options);

// The tests of a plug-in of each interface, as many as the strictness asks for.
std::vector<TestCase> singlePartTests(const std::string& path, const ValidationOptions& options);
std::vector<TestCase> splitTests(const std::string& path, const ValidationOptions& options);

// A seed of its own for test `index` of a group, from the run's seed.
uint64_t testSeed(uint64_t seed, const std::string& group, int index) noexcept;

// Texts that a plug-in hands over: null, or zero-terminated printable text of sane length.
bool validText(const char* text) noexcept;

// The pin indexes to ask for: every pin, then n, n+1, -1, INT_MIN, INT_MAX and random ones.
std::vector<int32_t> indexesToTry(Session& session, int32_t pinCount);

// Asks `ask` (index, a record the host filled with a marker and placed at the edge of
// readable memory; the module's answer) twice for every index of indexesToTry: a pin answers
// 1 with valid texts, the same both times; any other index answers 0 and leaves every byte.
void checkPinDescriptors(Session& session, int32_t pinCount,
                         const std::function<int32_t(int32_t, void*)>& ask);

// Walks the pins a second time with `ask` (index, descriptor record; the module's answer)
// and fails when the walk finds another number of pins than the first one's `firstCount`.
void checkSecondWalk(Session& session, int32_t firstCount,
                     const std::function<int32_t(int32_t, void*)>& ask);

// Fails unless `result`, the answer to `what` that the interface defines as a truth
// value, is exactly 0 or 1.
void checkTruthValue(Session& session, const std::string& what, int32_t result);

// Asks `ask` twice for the module's properties the same way: the answer is a truth value,
// the texts are valid and the two fields no module owns (bytes 12 to 19) keep the marker.
void checkModuleProperties(Session& session, const std::function<int32_t(void*)>& ask);

// Makes and ends 1000 instances with `cycle` after a warm-up, and fails when the heap in use
// grew by a byte or more per instance.
void measureLeaks(Session& session, const std::function<void()>& cycle);

// Fails when the hooks saw an allocator, lock or sleep call on one of the audio entries
// since the last reset.
void failOnAudioPathCalls(Session& session, std::initializer_list<realtime::AudioEntry> entries);

}  // namespace kx::host::validate
