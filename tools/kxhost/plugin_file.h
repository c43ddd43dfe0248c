#pragma once

#include <string>

namespace kx::tool {

// Checks what the loader cannot say well before a plug-in is loaded: a folder given as the
// plug-in, and a 32-bit ELF file shorter than its own headers say, which the loader would
// map past its end (a bus error inside the loader; on Windows the loader refuses a file cut
// short, and the host's message says so). Throws HostError naming the file:
// "clock.so: is a directory", "clock.so: cannot load: truncated (3000 bytes; its headers
// reach 14780)". Anything else is left to the loader and its messages.
void checkPluginFile(const std::string& path);

}  // namespace kx::tool
