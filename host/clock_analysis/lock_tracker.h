#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/clock_analysis/edge_analysis.h"

namespace kx::host {

// The lock of a run's stretches, found edge by edge as the run goes, keeping nothing per
// edge: lockStretches for a run of any length. The run is cut at the boundaries given
// beforehand and at those cut() adds, each piece reported as lockStretches reports it.
class LockTracker {
public:
    explicit LockTracker(std::vector<int64_t> boundaries, double threshold = LockThreshold);

    // A boundary found during the run: at or after every edge added so far.
    void cut(int64_t at);
    // The next edge, in time order; the beat track holds its sample.
    void add(const GridEdge& edge, const BeatTrack& beats);
    // Ends the run at `length` and returns its pieces in time order.
    std::vector<LockStretch> finish(int64_t length);

private:
    void closeBefore(int64_t sample);
    void close(int64_t to);

    std::vector<int64_t> boundaries_;  // the given ones, in time order
    std::size_t nextBoundary_ = 0;
    double threshold_;
    std::vector<LockStretch> done_;
    LockStretch current_;
    double sinceLock_ = 0.0;  // the largest distance since the current lock began
};

}  // namespace kx::host
