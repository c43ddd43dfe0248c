#pragma once

#include <cstddef>
#include <cstdint>

namespace kx {

// The host's record of its transport, returned by the single-part host service 9. Only the
// three named fields are read by modules; the rest of the record, and its size, belong to
// the host. The position and tempo are valid for the current block.
struct TimeInfo {
    uint8_t hostFields0[24];
    double beatPosition;  // musical position of buffer index 0, in beats
    double tempo;         // beats per minute
    uint8_t hostFields1[44];
    uint32_t flags;  // modules test only the lowest byte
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
