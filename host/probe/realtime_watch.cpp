#include "host/probe/realtime_watch.h"

#include <array>
#include <atomic>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace kx::host::realtime {
namespace {

// -1 while nothing is watched, else the audio entry being run. Plain atomics: the hooks run
// inside malloc and may use nothing that allocates or locks.
constexpr int NotWatching = -1;
std::atomic<int> watched{NotWatching};
// The thread that entered the watched entry (the library's handle and the kernel's id), and
// how deep it is in hooks. Other threads of the plug-in may block as they like.
std::atomic<unsigned long> watchedHandle{0};
std::atomic<int> watchedThread{0};
std::atomic<int> hookDepth{0};
std::atomic<bool> hooksLinked{false};

struct AtomicCounts {
    std::atomic<int64_t> allocations{0};
    std::atomic<int64_t> releases{0};
    std::atomic<int64_t> locks{0};
    std::atomic<int64_t> sleeps{0};
    std::atomic<int64_t> tries{0};
    std::atomic<int64_t> waits{0};
    std::atomic<int64_t> inputOutput{0};
    std::atomic<int64_t> mappings{0};
};

int thisThread() noexcept {
#ifdef _WIN32
    return 0;
#else
    return static_cast<int>(gettid());
#endif
}

unsigned long thisHandle() noexcept {
#ifdef _WIN32
    return GetCurrentThreadId();
#else
    return static_cast<unsigned long>(pthread_self());
#endif
}

std::array<AtomicCounts, AudioEntryCount> tallies;

}  // namespace

const char* entryName(AudioEntry entry) noexcept {
    return entry == AudioEntry::Process ? "process" : "event delivery";
}

int watchAudioPath(AudioEntry entry) noexcept {
    watchedHandle.store(thisHandle());
    watchedThread.store(thisThread());
    return watched.exchange(static_cast<int>(entry));
}

int watchNothing() noexcept { return watched.exchange(NotWatching); }

void restore(int previous) noexcept { watched.store(previous); }

namespace {

// Adds one to the watched entry's count of `kind`.
void count(int entry, Kind kind) noexcept {
    AtomicCounts& tally = tallies[static_cast<std::size_t>(entry)];
    switch (kind) {
    case Kind::Allocation:
        ++tally.allocations;
        break;
    case Kind::Release:
        ++tally.releases;
        break;
    case Kind::Lock:
        ++tally.locks;
        break;
    case Kind::Sleep:
        ++tally.sleeps;
        break;
    case Kind::Try:
        ++tally.tries;
        break;
    case Kind::Wait:
        ++tally.waits;
        break;
    case Kind::InputOutput:
        ++tally.inputOutput;
        break;
    case Kind::Mapping:
        ++tally.mappings;
        break;
    }
}

}  // namespace

void note(Kind kind) noexcept {
    const int entry = watched.load(std::memory_order_relaxed);
    if (entry >= 0 && entry < AudioEntryCount &&
        watchedHandle.load(std::memory_order_relaxed) == thisHandle()) {
        count(entry, kind);
    }
}

void noteSystemCall(Kind kind, int thread) noexcept {
    const int entry = watched.load();
    if (entry >= 0 && entry < AudioEntryCount && thread == watchedThread.load() &&
        hookDepth.load() == 0) {
        count(entry, kind);
    }
}

// Only a hook on the watched thread inside an entry hides its system calls; elsewhere none
// is counted anyway.
HookScope::HookScope() noexcept
    : counted_(watched.load(std::memory_order_relaxed) != NotWatching &&
               watchedThread.load(std::memory_order_relaxed) == thisThread()) {
    if (counted_) {
        ++hookDepth;
    }
}

HookScope::~HookScope() {
    if (counted_) {
        --hookDepth;
    }
}

void markHooked() noexcept { hooksLinked.store(true); }
bool hooked() noexcept { return hooksLinked.load(); }

Counts counts(AudioEntry entry) noexcept {
    const AtomicCounts& tally = tallies[static_cast<std::size_t>(entry)];
    return Counts{tally.allocations.load(), tally.releases.load(), tally.locks.load(),
                  tally.sleeps.load(),      tally.tries.load(),    tally.waits.load(),
                  tally.inputOutput.load(), tally.mappings.load()};
}

void reset() noexcept {
    for (AtomicCounts& tally : tallies) {
        tally.allocations = 0;
        tally.releases = 0;
        tally.locks = 0;
        tally.sleeps = 0;
        tally.tries = 0;
        tally.waits = 0;
        tally.inputOutput = 0;
        tally.mappings = 0;
    }
}

}  // namespace kx::host::realtime
