#pragma once

#include <cstdint>

namespace kx::test {

// What a plug-in's load and unload could leave behind in the host's process, measured by
// the system rather than by counting the plug-in's own calls.
struct ProcessState {
    int64_t heapInUse = 0;  // bytes of every heap of the process that are handed out
    int threads = 0;

    bool operator==(const ProcessState&) const = default;
};

ProcessState processState();

#if defined(_WIN32)
// Bytes in use of the C runtime's heap (msvcrt's, which the plug-ins allocate from), and
// what loading a library added to it: the loader itself uses the process's own heap.
int64_t cRuntimeHeapInUse();
int64_t cRuntimeHeapTakenByLoading(const char* path);
#endif

// Windows: a vectored exception handler of the test's own, installed before any plug-in is
// loaded, first in the chain as a host's would be. raiseOwedExceptions raises the
// exceptions it is owed (the debugger's thread-naming one among them) and tells whether the
// handler saw every one. Elsewhere there is nothing to check and it tells true.
void installOwnExceptionHandler();
bool raiseOwedExceptions();

}  // namespace kx::test
