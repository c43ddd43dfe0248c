#pragma once

// The numbers the single-part interface speaks in: the host's dispatcher opcodes, the
// services a module asks of its host, and the stream states of a pin.

#include <cstdint>

namespace kx {

// Dispatcher opcodes of the single-part interface: what the host asks of a module.
namespace ModuleOpcode {
inline constexpr int32_t Open = 0;
inline constexpr int32_t Close = 1;  // the entry destroys the module and answers 1
inline constexpr int32_t SetSampleRate = 2;
inline constexpr int32_t SetBlockSize = 3;
inline constexpr int32_t Dispatch4 = 4;
inline constexpr int32_t Dispatch5 = 5;
inline constexpr int32_t GetPinDescriptor = 6;
inline constexpr int32_t Event = 7;
inline constexpr int32_t ResyncClock = 8;
inline constexpr int32_t GetModuleProperties = 9;
inline constexpr int32_t QueueEmpty = 10;
}  // namespace ModuleOpcode

// Host services of the single-part interface: what a module asks of its host.
namespace ModuleService {
inline constexpr int32_t OutputChanged = 0;      // a pin, b stream state, p sample-clock time
inline constexpr int32_t PinQuery = 1;           // a pin; non-zero is true
inline constexpr int32_t TextPinUpdate = 2;      // a pin, b the event's value
inline constexpr int32_t SampleClock = 3;        // the host's current sample clock
inline constexpr int32_t PinService4 = 4;        // a pin, b second, p first
inline constexpr int32_t BufferSampleClock = 8;  // a pin: clock of the buffer's first sample
inline constexpr int32_t TimeInfo = 9;           // b request flags: a TimeInfo address or 0
inline constexpr int32_t PinCount = 14;          // pins the host keeps for the instance
}  // namespace ModuleService

// Stream states of a pin, as announced with OutputChanged and carried by input events.
namespace PinState {
inline constexpr int32_t Steady = 0;
inline constexpr int32_t ChangedOnce = 1;  // an input returns to Steady once the module knows
inline constexpr int32_t Changing = 2;     // the value changes all the time
}  // namespace PinState

}  // namespace kx
