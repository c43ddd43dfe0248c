#pragma once

#include <string>

namespace kx::host {

// Why the loader could not open `path`, in the words of someone who builds plug-ins: a
// missing file, a file that is no library, a 64-bit library or one for another processor
// (plug-ins are 32-bit x86), a library cut short (on Windows; on Linux the tool checks before
// the loader maps one), a library of the other platform; otherwise the loader's own reason.
// The file is not named again.
std::string loadFailure(const std::string& path, const char* loaderReason);

}  // namespace kx::host
