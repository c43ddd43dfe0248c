#pragma once

#include <string>

namespace kx::host::realtime {

// Makes the plug-in library at `path`, loaded in this process, count what it asks of the
// allocator, locks, waits, sleeps and file I/O on the audio path (realtime_watch.h). On Linux
// the hooks are the program's own exports, which the loader binds the library to: nothing is
// left to do. On Windows the library's own import address table is patched, each entry of a
// watched function pointed at a hook that counts and then calls what the entry held. True
// when the hooks are in place.
bool watchImportsOf(const std::string& path) noexcept;

// Why watchImportsOf gave false, in the words of this platform's way of watching.
const char* unwatchedReason() noexcept;

}  // namespace kx::host::realtime
