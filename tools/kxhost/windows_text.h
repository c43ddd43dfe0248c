#pragma once

#include <string>

namespace kx::tool {

// A UTF-8 path or text as Windows' wide calls take it. Throws std::bad_alloc only.
std::wstring wideText(const std::string& text);

// A wide text from Windows as UTF-8. Throws std::bad_alloc only.
std::string narrowText(const std::wstring& text);

// The errno value that says what the Windows error `code` says, for systemReason's text;
// EIO for one it has no match for.
int errnoOf(unsigned long code) noexcept;

}  // namespace kx::tool
