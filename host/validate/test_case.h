#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/probe/lent_records.h"
#include "host/probe/realtime_watch.h"
#include "host/validate/groups/registry.h"
#include "host/validate/session.h"

namespace kx::host::validate {

// One test: run in a child of its own with a seed of its own.
struct TestCase {
    std::string group;
    std::string name;
    uint64_t seed;
    std::function<void(Session&)> run;
};

// A seed of its own for test `index` of a group, from the run's seed.
uint64_t testSeed(uint64_t seed, const std::string& group, int index) noexcept;

// Texts that a plug-in hands over: null, or zero-terminated printable text of sane length.
bool validText(const char* text) noexcept;

// The pin indexes to ask for: every pin, then n, n+1, -1, INT_MIN, INT_MAX and random ones.
std::vector<int32_t> indexesToTry(Session& session, int32_t pinCount);

// Asks `ask` (index, a record the host filled with a marker, lent from `lent`; the module's
// answer) twice for every index of indexesToTry: a pin answers 1 with valid texts, the same
// both times; any other index answers 0 and leaves every byte. Each record is taken back once
// read.
void checkPinDescriptors(Session& session, LentRecords& lent, int32_t pinCount,
                         const std::function<int32_t(int32_t, void*)>& ask);

// Walks the pins a second time with `ask` (index, a descriptor record lent from `lent`; the
// module's answer) and fails when the walk finds another number of pins than the first
// one's `firstCount`.
void checkSecondWalk(Session& session, LentRecords& lent, int32_t firstCount,
                     const std::function<int32_t(int32_t, void*)>& ask);

// Fails unless `result`, the answer to `what` that the interface defines as a truth
// value, is exactly 0 or 1.
void checkTruthValue(Session& session, const std::string& what, int32_t result);

// Asks `ask` twice for the module's properties the same way: the answer is a truth value,
// the texts are valid and the two fields no module owns (bytes 12 to 19) keep the marker.
// Each record is lent from `lent` and taken back once read.
void checkModuleProperties(Session& session, LentRecords& lent,
                           const std::function<int32_t(void*)>& ask);

// Makes and ends 1000 instances with `cycle` after a warm-up, and fails when the heap in use
// grew by a byte or more per instance.
void measureLeaks(Session& session, const std::function<void()>& cycle);

// Fails when the hooks saw an allocator, lock or sleep call on one of the audio entries
// since the last reset.
void failOnAudioPathCalls(Session& session, std::initializer_list<realtime::AudioEntry> entries);

}  // namespace kx::host::validate
