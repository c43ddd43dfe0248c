#pragma once

// The numbers the split interface speaks in, for each side: the host's dispatcher opcodes,
// the services an object asks of its host, the event types and pin states of the
// processing side, and the kinds of object makeModule makes.

#include <cstdint>

namespace kx {

// Dispatcher opcodes of the processing side: what the host asks of a processing object.
namespace ProcessOpcode {
inline constexpr int32_t Open = 0;
inline constexpr int32_t Close = 1;             // the entry destroys the object and answers 1
inline constexpr int32_t SetSampleRate = 2;     // f the rate
inline constexpr int32_t SetBlockSize = 3;      // b the size
inline constexpr int32_t GetPinDescriptor = 6;  // a the index, p the host's PinDescriptor
inline constexpr int32_t Dispatch8 = 8;         // a > 0 also reaches onDispatch8Value
inline constexpr int32_t Dispatch12 = 12;
inline constexpr int32_t GetBindingInfo = 13;  // answers the address of a ProcessBindingInfo
}  // namespace ProcessOpcode

// Host services of the processing side: what a processing object asks of its host.
namespace ProcessService {
inline constexpr int32_t OutputChanged = 0;  // a pin, b state, p sample-clock time
inline constexpr int32_t PinQuery = 1;       // a pin; non-zero is true
inline constexpr int32_t SampleClock = 3;    // the host's current sample clock
inline constexpr int32_t PinService4 = 4;    // a pin, b second, p first
// A pin: the address of its sample buffer, which holds as many floats as the block size
// last given with opcode 3, and keeps its address while the object lives.
inline constexpr int32_t AudioBuffer = 7;
inline constexpr int32_t BufferSampleClock = 8;  // a pin: clock of the buffer's first sample
inline constexpr int32_t Idle = 10;              // sent at the end of open, or with nothing to do
inline constexpr int32_t PinCount = 14;          // the number of pins the table gets
inline constexpr int32_t PostEvent = 19;         // p a ProcessEvent, copied during the call
inline constexpr int32_t ProcessChanged = 22;    // the record's process entry changed
}  // namespace ProcessService

// Kinds of ProcessEvent::type.
namespace ProcessEventType {
inline constexpr int32_t PinUpdate = 0;      // a the pin's new state, target its table position
inline constexpr int32_t Data = 2;           // a the value, b's low 16 bits the data
inline constexpr int32_t DeferredCall = 21;  // target the code address of an ObjectFunction
}  // namespace ProcessEventType

// Stream states of a processing pin, as carried by pin-update events.
namespace ProcessPinState {
inline constexpr int32_t Steady = 0;
inline constexpr int32_t ChangedOnce = 1;  // returns to Steady once the module knows
inline constexpr int32_t Changing = 2;
}  // namespace ProcessPinState

// Dispatcher opcodes of the editor side.
namespace EditorOpcode {
inline constexpr int32_t Open = 0;         // a == 1: restore the state from the pins
inline constexpr int32_t Close = 1;        // the entry destroys the object and answers 1
inline constexpr int32_t PinChange = 7;    // a the pin index
inline constexpr int32_t Dispatch10 = 10;  // answers onDispatch10 as 1 or 0
}  // namespace EditorOpcode

// Host services of the editor side.
namespace EditorService {
inline constexpr int32_t SetText = 6;       // a pin, p a zero-terminated narrow text
inline constexpr int32_t GetText = 7;       // a pin: the address of the host's narrow text
inline constexpr int32_t Service8 = 8;      // a, b, p passed through
inline constexpr int32_t GetValue = 14;     // a pin, p a 32-bit location the host fills
inline constexpr int32_t SetValue = 15;     // a pin, b a boolean's value, f a float's
inline constexpr int32_t GetWideText = 17;  // a pin; b 0: the length, b n: p room for n
inline constexpr int32_t Service18 = 18;    // p a 32-bit value
inline constexpr int32_t Service19 = 19;    // p a 32-bit value
inline constexpr int32_t Service20 = 20;    // p a 32-bit value; non-zero is true
}  // namespace EditorService

// What makeModule is asked to make.
namespace ModuleKind {
inline constexpr int32_t Process = 1;
inline constexpr int32_t Editor = 2;
}  // namespace ModuleKind

}  // namespace kx
