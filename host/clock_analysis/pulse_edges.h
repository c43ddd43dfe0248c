#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kx::host {

// A change of level in a pulse train.
struct PulseEdge {
    int64_t sample;  // the first sample at the new level
    bool rising;
};

// Appends the level changes of `samples`, whose first sample is number `firstSample`, to
// `edges`. `level` is the level before the first sample and is left at the last one's.
void appendEdges(std::span<const float> samples, int64_t firstSample, float& level,
                 std::vector<PulseEdge>& edges);

}  // namespace kx::host
