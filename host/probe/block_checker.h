#pragma once

#include <vector>

#include "host/probe/block_check.h"
#include "host/run/host_probe.h"
#include "host/run/probe_list.h"

namespace kx::host {

// Checks every block of a single-part instance or a split processing object: beforehand the
// output buffers, with a guard zone of GuardSamples after the block, hold the marked NaN, so
// that a sample the module does not write shows, and the input buffers are copied as they
// stand; afterwards last() tells what the module wrote where, inputs included.
class BlockChecker final : public HostProbe {
public:
    template <Probed Object>
    explicit BlockChecker(Object& object) : HostProbe(object.probes()) {}

    // What the last block left in the buffers.
    const BlockCheck& last() const noexcept { return last_; }

    void beforeBlock(AudioBlock& block) override;
    void afterBlock(const AudioBlock& block) noexcept override;
    bool fillsOutputs() const noexcept override { return true; }

private:
    BlockCheck last_;
    std::vector<std::vector<float>> inputsBefore_;  // per pin; empty for all but inputs
};

}  // namespace kx::host
