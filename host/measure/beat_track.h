#pragma once

#include <cstdint>
#include <vector>

namespace kx::host {

// Where the host's transport stood during one block. The transport changes only between
// blocks, so within a block the beat moves evenly.
struct BlockTiming {
    int64_t firstSample = 0;
    int32_t count = 0;
    double beat = 0.0;            // the host's beat position at the block's first sample
    double beatsPerSample = 0.0;  // 0 while the transport is stopped
    bool playing = false;
    bool answered = true;  // false while the host answers the time request with null
};

// The host's beat position over a whole run, in stretches of blocks over which the beat moved
// evenly.
class BeatTrack {
public:
    // Blocks come in order, each starting where the one before ended. A block that carries
    // on the last stretch's beat at its rate, playing and answering as it did, lengthens it.
    void append(const BlockTiming& block);

    const std::vector<BlockTiming>& blocks() const noexcept { return blocks_; }
    int64_t length() const noexcept;

    // The block holding `sample`, or null outside the run.
    const BlockTiming* blockAt(int64_t sample) const noexcept;
    // The beat position at `sample`; the last block's beat carried on past the run's end.
    double beatAt(int64_t sample) const noexcept;

    // The places, in samples with a fraction, at which the host's beat stands on a whole
    // multiple of `step` beats, within samples [from, to). A stopped beat stands on none.
    std::vector<double> crossings(int64_t from, int64_t to, double step) const;

private:
    std::vector<BlockTiming> blocks_;
};

}  // namespace kx::host
