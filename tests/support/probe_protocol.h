#pragma once

#include <cstdint>

// The probe module reports what the framework does to it through host service opcodes that
// the host does not know: the reference host logs them like every other call, and a test
// reads them from the log.
namespace kx::probe {

inline constexpr int32_t Process = 100;  // a start, b count, p sample clock
inline constexpr int32_t PinUpdate =
    101;                                  // a pin index, b pin state, p stored word, f sample clock
inline constexpr int32_t Data = 102;      // a value, b data, p time; then one PinStates per pin
inline constexpr int32_t Deferred = 103;  // p sample clock
inline constexpr int32_t TableEntry =
    104;  // a position, b pin index, p variable's offset, f datatype
inline constexpr int32_t PinStates = 105;  // a position, b the pin's state
inline constexpr int32_t Settings = 106;   // at open: a block size, f sample rate

// The probe's pins, by index.
inline constexpr int32_t ChoicePin = 0;  // Enumeration
inline constexpr int32_t GatePin = 1;    // Boolean; turning it on schedules a deferred call
inline constexpr int32_t LevelPin = 2;   // Float
inline constexpr int32_t LabelPin = 3;   // Text
inline constexpr int32_t SignalPin = 4;  // Audio input
inline constexpr int32_t RawPin = 5;     // unnamed datatype 8
inline constexpr int32_t PinCount = 6;

// A gate switched on schedules the deferred call this many samples later.
inline constexpr uint32_t DeferredDelay = 10;

}  // namespace kx::probe
