#pragma once

#include <cstddef>
#include <cstdint>

namespace kx {

enum class PinDirection : int32_t {
    Input = 0,
    Output = 1,
};

// What a pin's variable holds, by datatype. Codes 2, 3, 7 and 8 have no name: no pin of
// this system uses them, and the frameworks store nothing for them (the split processing
// side keeps 32 bits for code 8).
enum class PinDatatype : int32_t {
    Enumeration = 0,  // int16_t: the number of the chosen entry of datatypeExtra
    Text = 1,         // nothing stored: the host keeps the text
    Boolean = 4,      // one byte, 1 or 0
    Audio = 5,        // float*: the address of the pin's sample buffer
    Float = 6,        // float
};

// Bits of PinDescriptor::flags. Bits 0x10000 and 0x20000 go to the host only.
namespace PinFlags {
inline constexpr uint32_t Repeating = 0x8;          // last descriptor repeats for extra pins
inline constexpr uint32_t EditorOnly = 0x400;       // no processing-side pin
inline constexpr uint32_t AlsoProcessing = 0x8000;  // cancels EditorOnly
}  // namespace PinFlags

// Whether the split processing side makes a pin for a descriptor with these flags: not for
// an EditorOnly one, unless AlsoProcessing cancels it.
constexpr bool keptOnProcessingSide(uint32_t flags) noexcept {
    return (flags & PinFlags::EditorOnly) == 0 || (flags & PinFlags::AlsoProcessing) != 0;
}

// One pin as a module describes it, asked for by pin index. Texts are constants of the
// plug-in library. The caller owns the record and decides what unwritten fields hold.
// The module writes the fields it uses for an index it describes and nothing for any other;
// texts are constants of its library, null where the pin has none.
struct PinDescriptor {
    // The module's member holding the value (audio: the member the buffer address goes to);
    // it must live as long as the instance. Null: the module gives no member (the split
    // processing side then keeps the value in the pin; the single-part side stores nothing).
    void* variable;
    PinDirection direction;
    PinDatatype datatype;
    const char* name;           // what the host shows for the pin
    const char* defaultValue;   // the initial value written as text; null: none
    const char* datatypeExtra;  // enumeration: "text=number" entries separated by commas
    uint32_t flags;             // PinFlags; 0: none. The single-part side reads no flag
    uint32_t reserved;          // never written nor read by a module
};
static_assert(offsetof(PinDescriptor, variable) == 0x00);
static_assert(offsetof(PinDescriptor, direction) == 0x04);
static_assert(offsetof(PinDescriptor, datatype) == 0x08);
static_assert(offsetof(PinDescriptor, name) == 0x0C);
static_assert(offsetof(PinDescriptor, defaultValue) == 0x10);
static_assert(offsetof(PinDescriptor, datatypeExtra) == 0x14);
static_assert(offsetof(PinDescriptor, flags) == 0x18);
static_assert(offsetof(PinDescriptor, reserved) == 0x1C);
static_assert(sizeof(PinDescriptor) == 32);

}  // namespace kx
