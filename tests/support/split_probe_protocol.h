#pragma once

#include <cstdint>

// The split probe module reports what the split framework does to it through host service
// opcodes that the host does not know: the reference host logs them like every other call,
// and a test reads them from the log. Each module number of the library describes its pins
// differently (Layout); the editor object is the same for all of them.
namespace kx::splitprobe {

// Module numbers of the library: the pin layouts of the processing object.
namespace Layout {
inline constexpr int32_t EditorOnlyFirst = 0;  // 0 editor-only Float, 1 Float (variable), 2 Boolean
inline constexpr int32_t RepeatingLast = 1;    // 0 Float (variable), 1 Float Repeating
inline constexpr int32_t RepeatingEditorOnlyLast = 2;  // as RepeatingLast, 1 also editor-only
inline constexpr int32_t RepeatingFirst = 3;           // 0 Float Repeating, 1 Boolean
inline constexpr int32_t AlsoProcessing =
    4;                                   // 0 Float editor-only + also processing, 1 editor-only
inline constexpr int32_t ThreeKept = 5;  // 0 Enumeration, 1 Boolean, 2 Float
inline constexpr int32_t Datatypes = 6;  // one descriptor per datatype, see below
inline constexpr int32_t Count = 7;
}  // namespace Layout

// The Datatypes layout, by descriptor index. Only descriptor 0 names a variable.
namespace DatatypePin {
inline constexpr int32_t AudioWithVariable = 0;
inline constexpr int32_t Audio = 1;
inline constexpr int32_t Enumeration = 2;
inline constexpr int32_t Boolean = 3;
inline constexpr int32_t Float = 4;
inline constexpr int32_t Code8 = 5;
inline constexpr int32_t Text = 6;
inline constexpr int32_t Code7 = 7;
inline constexpr int32_t Count = 8;
}  // namespace DatatypePin

// Reports of the processing object.
inline constexpr int32_t DescriptorAsked = 200;  // a the index asked for
inline constexpr int32_t TableEntry =
    201;  // a position, b pin index (-1 unbound), p value (below), f datatype
inline constexpr int32_t PinUpdate = 202;  // a pin index, b its state during the call
inline constexpr int32_t Data = 203;      // a value, b data, p time; then one PinState per position
inline constexpr int32_t PinState = 204;  // a position, b the pin's state
inline constexpr int32_t Deferred = 205;  // p the host's sample clock
inline constexpr int32_t ProcessA = 206;  // p the host's sample clock
inline constexpr int32_t ProcessB = 207;
inline constexpr int32_t Dispatch8 = 208;
inline constexpr int32_t Dispatch8Value = 209;  // a the value
inline constexpr int32_t Dispatch12 =
    210;  // a, b, p: the operation's first, second, third argument
inline constexpr int32_t AudioValue = 211;  // a position, f the sample
inline constexpr int32_t Settings = 212;    // at open: a block size, f sample rate
inline constexpr int32_t Closed = 213;

// TableEntry's p: where the pin's value lives.
inline constexpr intptr_t NoValue = 0;
inline constexpr intptr_t OwnStorage = -1;
// Otherwise descriptor k's variable: k + 1.

// Commands to the processing object: opcode 12 with b = CommandTag, a the command, p its
// argument.
inline constexpr int32_t CommandTag = 0x5E7;
namespace Command {
inline constexpr int32_t BindA = 1;        // p: three qualifier words, or 0 for zeros
inline constexpr int32_t BindB = 2;        // the same with the other process function
inline constexpr int32_t BindNull = 3;     // no code; p as above
inline constexpr int32_t Schedule = 4;     // p the time of a deferred call
inline constexpr int32_t Post = 5;         // p a ProcessEvent whose first five fields are sent
inline constexpr int32_t ReadAudio = 6;    // p a position: reports AudioValue
inline constexpr int32_t PinServices = 7;  // p a position: services 0, 4 and 1 through the pin
}  // namespace Command
inline constexpr uint32_t NotifyTime = 1234;   // PinServices: notifyOutput(NotifyTime, 1)
inline constexpr intptr_t Service4First = 55;  // PinServices: pinService4(55, 66)
inline constexpr int32_t Service4Second = 66;

// Reports of the editor object.
inline constexpr int32_t EditorOpen = 300;  // b restore (1 or 0)
inline constexpr int32_t EditorClose = 301;
// EditorHandler + N: the handler of opcode N ran (2 to 6, 8 to 12). Its arguments: 2 (a, p)
// as a, p; 3 to 5 (p, f, {a, b}) as a, b, p, f; 6 (b, a, p) as a = its first (b), b = its
// second (a), p; 8, 9 (p) as p; 11, 12 (a) as a.
inline constexpr int32_t EditorHandler = 310;
inline constexpr int32_t EditorPinChange = 304;  // a the pin's index, b the shared accessor's
                                                 // index, p 1 when it is the shared accessor

// Commands to the editor object: opcode 2 with a = CommandTag and p an EditorCommand.
inline constexpr int32_t EditorCommandTag = 0x5E8;
namespace EditorOperation {
inline constexpr int32_t GetInt = 1;
inline constexpr int32_t GetFloat = 2;
inline constexpr int32_t SetFloat = 3;
inline constexpr int32_t SetBool = 4;
inline constexpr int32_t GetText = 5;
inline constexpr int32_t SetText = 6;
inline constexpr int32_t GetWideText = 7;
inline constexpr int32_t Service8 = 8;   // (pin, integer, text address)
inline constexpr int32_t Service18 = 9;  // integer
inline constexpr int32_t Service19 = 10;
inline constexpr int32_t Service20 = 11;
inline constexpr int32_t AimTwice = 12;       // pin(pin) then pin(integer): see EditorCommand
inline constexpr int32_t SetDispatch10 = 13;  // opcode 10 answers the integer as a truth value
}  // namespace EditorOperation

struct EditorCommand {
    int32_t operation;
    int32_t pin;
    int32_t integer;
    float value;
    const char* text;
    // Results: the operation's result (a truth value as 1 or 0), a float's, the texts.
    int32_t result;
    float floatResult;
    int32_t textLength;  // the length of the module's copy; text holds up to 63 of it
    char textResult[64];
    int32_t wideLength;
    char16_t wideResult[64];
    // AimTwice: the two accessors' indexes afterwards, 1 when they are one accessor, and
    // that accessor's address.
    int32_t firstIndex;
    int32_t secondIndex;
    int32_t sameAccessor;
    const void* accessor;
};

}  // namespace kx::splitprobe
