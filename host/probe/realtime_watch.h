#pragma once

#include <cstdint>

#include "host/run/host_probe.h"

namespace kx::host::realtime {

// What the hooks count: calls of the allocator (new, malloc and their kin), of the release
// (delete, free), of a lock, of a sleep, and of a try at a lock that returns at once when
// the lock is taken (allowed on the audio path: it cannot block). The system-call watch
// counts what reaches the kernel however it was made: a wait (futex waits, sleeps, waits for
// other processes), file or socket I/O, and a change of the memory map.
enum class Kind { Allocation, Release, Lock, Sleep, Try, Wait, InputOutput, Mapping };

struct Counts {
    int64_t allocations = 0;
    int64_t releases = 0;
    int64_t locks = 0;
    int64_t sleeps = 0;
    int64_t tries = 0;
    int64_t waits = 0;
    int64_t inputOutput = 0;
    int64_t mappings = 0;

    // What the audio path must not do; the tries are only shown.
    int64_t total() const noexcept {
        return allocations + releases + locks + sleeps + waits + inputOutput + mappings;
    }
    Counts& operator+=(const Counts& other) noexcept {
        allocations += other.allocations;
        releases += other.releases;
        locks += other.locks;
        sleeps += other.sleeps;
        tries += other.tries;
        waits += other.waits;
        inputOutput += other.inputOutput;
        mappings += other.mappings;
        return *this;
    }
};

// The entries of a plug-in that must not allocate, lock or sleep.
using AudioEntry = host::AudioEntry;
inline constexpr int AudioEntryCount = 2;
const char* entryName(AudioEntry entry) noexcept;

// The host's audio-path watch (AudioPathWatch) marks a plug-in's audio-path call, and the
// host's own answers inside it, with these: each returns what was watched before, which
// restore() puts back.
int watchAudioPath(AudioEntry entry) noexcept;
int watchNothing() noexcept;
void restore(int previous) noexcept;

// Called by the hooks; allocates nothing and takes no lock. Counted only on the thread that
// runs the watched entry.
void note(Kind kind) noexcept;
// Called by the system-call watch for a call of thread `thread` (its kernel id) while that
// thread is stopped in the call: counted only on the thread that runs the audio entry, and
// not while a hook of this program is calling the system's own function there.
void noteSystemCall(Kind kind, int thread) noexcept;
// While one lives, the system calls of this thread are the hook's own, counted as what the
// hook counted.
class HookScope {
public:
    HookScope() noexcept;
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;
    ~HookScope();

private:
    bool counted_;
};
// The hooks say they are linked into the program; without them nothing is ever counted.
void markHooked() noexcept;
bool hooked() noexcept;

Counts counts(AudioEntry entry) noexcept;
void reset() noexcept;

}  // namespace kx::host::realtime
