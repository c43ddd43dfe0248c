#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "host/validate/child_tally.h"

namespace kx::host::validate {

// How a test's child ended.
struct ChildOutcome {
    enum class End { Exited, Crashed, Hung, OutOfTime };
    End end = End::Exited;
    int status = 0;  // the exit status, or the signal that ended the child
    ChildTally tally{};
};

// Runs `body` in a child process with a tally shared with this one. A child whose tally's
// progress stands still for `noProgress` is killed and counts as hung; one still running at
// `deadline` is killed and is out of time. Throws HostError when no child can be made.
ChildOutcome runInChild(
    const std::function<void(ChildTally&)>& body, std::chrono::milliseconds noProgress,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

// Runs `body` in this process, for a debugger: a crash in it ends this process, and nothing
// stops a hang.
ChildOutcome runHere(const std::function<void(ChildTally&)>& body);

}  // namespace kx::host::validate
