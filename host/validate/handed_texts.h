#pragma once

#include <cstddef>
#include <string>

#include "host/validate/session.h"

namespace kx::host::validate {

// The longest text a module may hand over, its terminator not counted. The interface sets
// none of its own; no name, default, choice list or about text needs more.
inline constexpr std::size_t LongestText = 4096;

// Where a text ends, read only where memory can be read: `length` bytes before its
// terminator, or where the reading stopped without one.
struct TextEnd {
    enum class Kind { Ended, Unreadable, TooLong };
    Kind kind;
    std::size_t length;
};
TextEnd findTextEnd(const char* text) noexcept;
// Why a text that did not end is no text ("not ended within 4096 bytes"); empty for one that
// did.
std::string unendedText(const TextEnd& end);

// Why a text a module handed over cannot be used for the library's life: not ended within
// LongestText bytes, running into memory that cannot be read, or lying on the stack (where
// the module's call kept it, and which the call's return gave back). Empty for null or a
// sound text. Reads only memory that can be read, whatever the address.
std::string textFault(const char* text);

// Fails with `what` ("the name of pin 3") and the reason when the text is not sound.
void checkHandedText(Session& session, const std::string& what, const char* text);

}  // namespace kx::host::validate
