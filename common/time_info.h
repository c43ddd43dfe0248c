#pragma once

#include <cstddef>
#include <cstdint>

namespace kx {

// The host's record of its transport, returned by the single-part host service 9; null
// means the host has no time information now. The host writes it and owns it: modules only
// read the three named fields, during the process call that asked, and never write it. The
// rest of the record, and its size, belong to the host.
struct TimeInfo {
    uint8_t hostFields0[24];  // the host's: never read
    double beatPosition;      // musical position of buffer index 0, in beats
    double tempo;             // beats per minute; the host's value, not checked for 0
    uint8_t hostFields1[44];  // the host's: never read
    uint32_t flags;           // modules read only the lowest byte, as one byte
};
static_assert(offsetof(TimeInfo, beatPosition) == 24);
static_assert(offsetof(TimeInfo, tempo) == 32);
static_assert(offsetof(TimeInfo, flags) == 84);
static_assert(sizeof(TimeInfo) == 88);

namespace TimeInfoFlags {
inline constexpr uint8_t TransportPlaying = 0x2;
}

// The request flags passed with host service 9: a valid musical position and tempo.
inline constexpr int32_t TimeInfoRequest = 0x600;

}  // namespace kx
