#include "host/validate/command_words.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kx::host::validate {
namespace {

bool plain(const std::string& word, const char* alsoPlain) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [alsoPlain](char letter) {
        return std::isalnum(static_cast<unsigned char>(letter)) != 0 ||
               std::strchr(alsoPlain, letter) != nullptr;
    });
}

}  // namespace

#if defined(_WIN32)

const char* const ToolName = "kxhost.exe";

// In double quotes cmd.exe takes blanks and & | < > ^ ( ) as they are; the C runtime then
// reads a quote as \" and the backslashes before a quote (and before the closing one)
// doubled.
std::string commandWord(const std::string& word) {
    if (plain(word, "/\\:._-+")) {
        return word;
    }
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char letter : word) {
        if (letter == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(letter == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += letter;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

#else

const char* const ToolName = "kxhost";

// In single quotes a POSIX shell takes every character as it is but the quote itself, which
// ends the quoted part, stands escaped, and opens the next: '\''.
std::string commandWord(const std::string& word) {
    if (plain(word, "/._-+")) {
        return word;
    }
    std::string quoted = "'";
    for (const char letter : word) {
        quoted += letter == '\'' ? std::string("'\\''") : std::string(1, letter);
    }
    return quoted + "'";
}

#endif

}  // namespace kx::host::validate
