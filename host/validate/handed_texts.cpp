#include "host/validate/handed_texts.h"

#include <cstdint>
#include <cstring>

#include "host/validate/own_memory.h"

namespace kx::host::validate {
namespace {

// Overwrites the stack below this frame, where a module's returned call had its own: a text
// kept there changes.
[[gnu::noinline]] void poisonStackBelow() noexcept {
    volatile unsigned char below[32768];
    for (auto& byte : below) {
        byte = 0x5A;
    }
}

}  // namespace

std::string textFault(const char* text) {
    if (text == nullptr) {
        return "";
    }
    uintptr_t low = 0;
    uintptr_t high = 0;
    const auto at = reinterpret_cast<uintptr_t>(text);
    if (threadStack(low, high) && at >= low && at < high) {
        char before[64] = {};
        char after[64] = {};
        const bool readable = readSafely(text, before, sizeof before - 1);
        poisonStackBelow();
        const bool changed = readable && readSafely(text, after, sizeof after - 1) &&
                             std::memcmp(before, after, sizeof before) != 0;
        return changed ? "on the module's stack: changed after the call returned"
                       : "on the module's stack, which is gone once the call returns";
    }
    return unendedText(findTextEnd(text));
}

TextEnd findTextEnd(const char* text) noexcept {
    // Read a page's worth at most at a time, so that a text ending just before memory that
    // cannot be read is still read whole.
    const auto at = reinterpret_cast<uintptr_t>(text);
    const std::size_t page = pageSize();
    char chunk[256];
    std::size_t length = 0;
    while (length <= LongestText) {
        const uintptr_t from = at + length;
        const std::size_t toPageEnd = page - (from % page);
        const std::size_t size = toPageEnd < sizeof chunk ? toPageEnd : sizeof chunk;
        if (!readSafely(text + length, chunk, size)) {
            return {TextEnd::Kind::Unreadable, length};
        }
        const void* end = std::memchr(chunk, '\0', size);
        if (end != nullptr) {
            length += static_cast<std::size_t>(static_cast<const char*>(end) - chunk);
            return {length <= LongestText ? TextEnd::Kind::Ended : TextEnd::Kind::TooLong, length};
        }
        length += size;
    }
    return {TextEnd::Kind::TooLong, length};
}

std::string unendedText(const TextEnd& end) {
    switch (end.kind) {
    case TextEnd::Kind::Unreadable:
        return "not ended before memory that cannot be read, " + std::to_string(end.length) +
               " bytes on";
    case TextEnd::Kind::TooLong:
        return "not ended within " + std::to_string(LongestText) + " bytes";
    case TextEnd::Kind::Ended:
        break;
    }
    return "";
}

void checkHandedText(Session& session, const std::string& what, const char* text) {
    const std::string fault = textFault(text);
    if (!fault.empty()) {
        session.fail(what + " is " + fault);
    }
}

}  // namespace kx::host::validate
