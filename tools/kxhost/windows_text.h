#pragma once

#include <string>

namespace kx::tool {

// A UTF-8 path or text as Windows' wide calls take it. Throws std::bad_alloc only.
std::wstring wideText(const std::string& text);

// The errno value that says what the Windows error `code` says, for systemReason's text;
// EIO for one it has no match for.
int errnoOf(unsigned long code) noexcept;

}  // namespace kx::tool
