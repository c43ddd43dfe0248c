#pragma once

#include "host/probe/block_check.h"
#include "host/run/host_probe.h"
#include "host/run/single_part_instance.h"

namespace kx::host {

// Checks every block of a single-part instance: beforehand the output buffers, with a guard
// zone of GuardSamples after the block, hold the marked NaN, so that a sample the module
// does not write shows; afterwards last() tells what the module wrote where.
class BlockChecker final : public HostProbe {
public:
    explicit BlockChecker(SinglePartInstance& instance) : HostProbe(instance.probes()) {}

    // What the last block left in the output buffers.
    const BlockCheck& last() const noexcept { return last_; }

    void beforeBlock(AudioBlock& block) override;
    void afterBlock(const AudioBlock& block) noexcept override;
    bool fillsOutputs() const noexcept override { return true; }

private:
    BlockCheck last_;
};

}  // namespace kx::host
