#pragma once

#include <functional>
#include <string>

namespace kx::host {

// Runs `body` in a child process, so that a plug-in that crashes, aborts or ends the process
// takes only the child with it. The child's exit status is returned as it is when the
// child ended outside any plug-in entry. When it died or exited inside one, throws HostError
// naming the library, the entry, what happened and the block's sample:
// "bpm_clock.so crashed (segmentation fault) in its process entry at sample 4096".
// The child shares the caller's standard streams; it flushes them before it ends.
// SIGINT, SIGTERM and SIGHUP sent to the caller go on to the child, which stops as it
// decides; a child that such a signal ended gives 128 and the signal's number (130 for
// SIGINT). The child dies with the caller, however the caller ends.
// On Windows the child is this program started again with the same command line, which
// must reach the same first runIsolated call: that call runs `body` in the child with the
// parent's shared call site, and every later call in the child runs in the child itself.
// Crashes are named by their exception codes; Ctrl-C reaches the child through the console.
int runIsolated(const std::function<int()>& body);

// Runs `job(argument)` in a child process as runIsolated runs a body, and returns the text
// it gave. `job` is a function of this program: on Windows the child finds it at the same
// place in its own image. A job that throws in the child gives an empty text, its message
// on standard error.
std::string runIsolatedText(std::string (*job)(const std::string& argument),
                            const std::string& argument);

}  // namespace kx::host
