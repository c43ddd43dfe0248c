#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "host/validate/child_tally.h"

namespace kx::host::validate {

// How a test's child ended.
struct ChildOutcome {
    enum class End { Exited, Crashed, Hung };
    End end = End::Exited;
    int status = 0;  // the exit status, or the signal that ended the child
    ChildTally tally{};
};

// Runs `body` in a child process with a tally shared with this one. A child whose tally's
// progress stands still for `noProgress` is killed and counts as hung. Throws HostError
// when no child can be made.
ChildOutcome runInChild(const std::function<void(ChildTally&)>& body,
                        std::chrono::milliseconds noProgress);

}  // namespace kx::host::validate
