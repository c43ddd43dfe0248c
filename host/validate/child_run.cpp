#include "host/validate/child_run.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace kx::host::validate {

ChildOutcome runHere(const std::function<void(ChildTally&)>& body) {
    // The tally is large: on the heap, as a child's is in its shared memory.
    const auto tally = std::make_unique<ChildTally>();
    tally->currentEntry = -1;
    try {
        body(*tally);
    } catch (const std::exception& error) {
        static_cast<void>(
            std::snprintf(tally->failure, FailureSize, "the host failed: %s", error.what()));
        ++tally->failures;
    }
    ChildOutcome outcome;
    outcome.tally = *tally;
    return outcome;
}

}  // namespace kx::host::validate
