#pragma once

namespace kx::host::validate {

// Whether `text` lies where the linker keeps string constants, which it may store inside
// one another: a loaded library's read-only data, inside no object the library names.
// Anything else (writable data, the heap, a named array) holds each text on its own.
bool amongStringConstants(const char* text);

}  // namespace kx::host::validate
