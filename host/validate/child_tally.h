#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/probe/block_check.h"
#include "host/probe/realtime_watch.h"

namespace kx::host::validate {

// Classes of input a plug-in should never see from a good host, counted as they are tried.
enum class BadInput {
    Opcode,
    Integer,
    Float,
    NullPointer,
    PinIndex,
    SampleRate,
    BlockSize,
    EventStamp,
    EventType,
    ChoiceValue,
    Tempo,
    BeatPosition,
    NoTimeInfo,
    CallOrder,
};
inline constexpr std::size_t BadInputClasses = 14;
const char* badInputName(std::size_t index) noexcept;

inline constexpr std::size_t EntryNameSize = 40;
inline constexpr std::size_t TalliedEntries = 96;
inline constexpr std::size_t RecentCalls = 32;
inline constexpr std::size_t CallTextSize = 128;
inline constexpr std::size_t FailureSize = 4096;
inline constexpr std::size_t ModuleIdSize = 256;
inline constexpr std::size_t IdentityPins = 512;

struct EntryTally {
    char name[EntryNameSize];
    int64_t tried;
    int64_t survived;
};

// What one test's child leaves behind, in memory it shares with the validator: written as
// the child goes, so that it tells the entry and the calls even when the child dies.
struct ChildTally {
    volatile int64_t progress;  // grows with every call: a child whose count stands still hangs
    int32_t currentEntry;       // the entry being called now, or -1
    int32_t failures;
    int64_t callsTotal;
    EntryTally entries[TalliedEntries];
    int64_t badInputs[BadInputClasses];
    BlockCheck output;
    realtime::Counts audioPath[realtime::AudioEntryCount];
    int64_t leakedBytes;
    int64_t leakCycles;
    int64_t mostEdgesPerBlock;
    char recent[RecentCalls][CallTextSize];  // a ring of the last calls, oldest overwritten
    char failure[FailureSize];
    // The ring and the count of calls as they stood at the first failure.
    char recentAtFailure[RecentCalls][CallTextSize];
    int64_t callsAtFailure;
    // Module 0 as the run that asks for its identity found it: its id, cut to fit, and the
    // datatypes of its first pins.
    char moduleId[ModuleIdSize];
    int32_t pinCount;
    int32_t pinDatatypes[IdentityPins];
    // What the fault that ended the child did, when the child could tell: empty otherwise.
    char crashNote[CallTextSize];

    // The slot of an entry by name, made on first use; the last slot takes any overflow.
    int32_t entryIndex(std::string_view name) noexcept;
    void advance() noexcept { progress = progress + 1; }
};

}  // namespace kx::host::validate
