#pragma once

#include <iosfwd>
#include <string>

namespace kx::tool {

// Flushes `out` and throws HostError naming it when a write failed: a full disk, a closed
// pipe. Output that cannot be written is a failure, not a success.
void flushChecked(std::ostream& out, const std::string& name);

// Writes `text` to `out` and throws HostError naming it, with the reason, when that fails:
// for output too large to wait for the flush, whose failure comes in the middle.
void writeChecked(std::ostream& out, const std::string& text, const std::string& name);

// Throws HostError naming `in` when reading it failed, as opposed to reaching its end.
void checkRead(const std::istream& in, const std::string& name);

}  // namespace kx::tool
