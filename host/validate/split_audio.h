#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/probe/block_checker.h"
#include "host/probe/input_signals.h"
#include "host/run/split_processor.h"
#include "host/validate/session.h"

namespace kx::host::validate {

// The audio of a split processing object under test, judged as a single-part instance's:
// its inputs carry real signals drawn from the test's seed, and after every block its
// outputs must be written wholly, finite and normal, and nothing else of any buffer touched.
class SplitAudio {
public:
    // Attaches to an object whose pins are described; made after the object's other probes.
    SplitAudio(Session& session, SplitProcessor& processor);

    void feedSignals(std::span<const Signal> mix) { signals_.setMix(mix); }
    // Fails the test when the block just processed broke a rule; `where` names it.
    void judge(const std::string& where);

private:
    Session& session_;
    SplitProcessor& processor_;
    InputSignals signals_;  // before the check, which copies the inputs as they carry them
    BlockChecker check_;
    std::vector<std::string> pinNames_;
};

}  // namespace kx::host::validate
