#pragma once

#include <cstdint>

#include "host/run/host_probe.h"

namespace kx::host::realtime {

// What the hooks count: calls of the allocator (new, malloc and their kin), of the release
// (delete, free), of a lock, of a sleep, and of a try at a lock that returns at once when
// the lock is taken (allowed on the audio path: it cannot block).
enum class Kind { Allocation, Release, Lock, Sleep, Try };

struct Counts {
    int64_t allocations = 0;
    int64_t releases = 0;
    int64_t locks = 0;
    int64_t sleeps = 0;
    int64_t tries = 0;

    // What the audio path must not do; the tries are only shown.
    int64_t total() const noexcept { return allocations + releases + locks + sleeps; }
    Counts& operator+=(const Counts& other) noexcept {
        allocations += other.allocations;
        releases += other.releases;
        locks += other.locks;
        sleeps += other.sleeps;
        tries += other.tries;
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

// Called by the hooks; allocates nothing and takes no lock.
void note(Kind kind) noexcept;
// The hooks say they are linked into the program; without them nothing is ever counted.
void markHooked() noexcept;
bool hooked() noexcept;

Counts counts(AudioEntry entry) noexcept;
void reset() noexcept;

}  // namespace kx::host::realtime
