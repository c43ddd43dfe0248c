#pragma once

#include <string>

namespace kx::host::validate {

// The tool as its user starts it: "kxhost" on Linux, "kxhost.exe" on Windows.
extern const char* const ToolName;

// A word of a command line as the platform's shell reads it back: on Linux quoted for a POSIX
// shell ('...'), on Windows for cmd.exe and the C runtime ("..."); left bare when it is only
// letters, digits and characters no shell gives a meaning.
std::string commandWord(const std::string& word);

}  // namespace kx::host::validate
