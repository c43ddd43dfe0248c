#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/clock_analysis/pulse_edges.h"
#include "host/run/single_part_host.h"

namespace kx::test {

// The edges of a signal that starts low, sample numbers counted from its start.
std::vector<host::PulseEdge> edgesOf(std::span<const float> samples);

// Runs `length` samples through an opened instance in blocks of `blockSize` (the last one
// as long as the others) and answers the edges of output `pin`, numbered from the run's start.
std::vector<host::PulseEdge> edgesOfBlocks(host::SinglePartInstance& instance, int32_t pin,
                                           int64_t length, int32_t blockSize);

// The sample numbers of the first `count` edges (of all of them without a count).
std::vector<int64_t> samplesOf(const std::vector<host::PulseEdge>& edges,
                               std::size_t count = SIZE_MAX);

}  // namespace kx::test
