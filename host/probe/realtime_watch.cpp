#include "host/probe/realtime_watch.h"

#include <array>
#include <atomic>

namespace kx::host::realtime {
namespace {

// -1 while nothing is watched, else the audio entry being run. Plain atomics: the hooks run
// inside malloc and may use nothing that allocates or locks.
constexpr int NotWatching = -1;
std::atomic<int> watched{NotWatching};
std::atomic<bool> hooksLinked{false};

struct AtomicCounts {
    std::atomic<int64_t> allocations{0};
    std::atomic<int64_t> releases{0};
    std::atomic<int64_t> locks{0};
    std::atomic<int64_t> sleeps{0};
    std::atomic<int64_t> tries{0};
};
std::array<AtomicCounts, AudioEntryCount> tallies;

}  // namespace

const char* entryName(AudioEntry entry) noexcept {
    return entry == AudioEntry::Process ? "process" : "event delivery";
}

int watchAudioPath(AudioEntry entry) noexcept { return watched.exchange(static_cast<int>(entry)); }

int watchNothing() noexcept { return watched.exchange(NotWatching); }

void restore(int previous) noexcept { watched.store(previous); }

void note(Kind kind) noexcept {
    const int entry = watched.load(std::memory_order_relaxed);
    if (entry < 0 || entry >= AudioEntryCount) {
        return;
    }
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
    }
}

void markHooked() noexcept { hooksLinked.store(true); }
bool hooked() noexcept { return hooksLinked.load(); }

Counts counts(AudioEntry entry) noexcept {
    const AtomicCounts& tally = tallies[static_cast<std::size_t>(entry)];
    return Counts{tally.allocations.load(), tally.releases.load(), tally.locks.load(),
                  tally.sleeps.load(), tally.tries.load()};
}

void reset() noexcept {
    for (AtomicCounts& tally : tallies) {
        tally.allocations = 0;
        tally.releases = 0;
        tally.locks = 0;
        tally.sleeps = 0;
        tally.tries = 0;
    }
}

}  // namespace kx::host::realtime
