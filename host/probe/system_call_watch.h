#pragma once

namespace kx::host::realtime {

// Watches this process's system calls from now on, so that a plug-in's waits, file and
// socket I/O and changes of the memory map inside an audio entry are counted however they
// are made (through a library or directly as system calls). Made once per process, for
// the calling thread and the threads it makes later; meant for a disposable child, since
// the watch cannot be taken away again. False where the system cannot watch (not Linux,
// under valgrind, a kernel that refuses) or where the program's own runtime makes calls
// inside the plug-in's (the sanitizers: they probe memory through a pipe): then only the
// hooks' functions are counted.
bool watchSystemCalls() noexcept;
// Whether this program can watch system calls, without starting to.
bool systemCallsWatchable() noexcept;

}  // namespace kx::host::realtime
