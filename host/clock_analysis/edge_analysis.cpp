#include "host/clock_analysis/edge_analysis.h"

#include <algorithm>
#include <cmath>

#include "host/clock_analysis/lock_tracker.h"

namespace kx::host {

GridEdge EdgeMeter::measure(const PulseEdge& edge, const BeatTrack& beats) {
    for (; nextDivide_ < divides_.size() && divides_[nextDivide_].at <= edge.sample;
         ++nextDivide_) {
        divide_ = divides_[nextDivide_].divide > 0 ? divides_[nextDivide_].divide : divide_;
    }
    risingCount_ %= divide_;
    const double place = (static_cast<double>(risingCount_) + (edge.rising ? 0.5 : 0.0)) / divide_;
    if (edge.rising) {
        ++risingCount_;
    }

    GridEdge grid;
    grid.sample = edge.sample;
    grid.rising = edge.rising;
    grid.hostBeat = beats.beatAt(edge.sample);
    double error = grid.hostBeat - std::floor(grid.hostBeat) - place;
    if (error < -0.5) {
        error += 1.0;
    }
    if (error > 0.5) {
        error -= 1.0;
    }
    grid.error = error;
    const BlockTiming* block = beats.blockAt(edge.sample);
    grid.correction =
        block != nullptr && block->playing && block->answered && callStart_ != lastEdgeCall_;
    lastEdgeCall_ = callStart_;
    return grid;
}

std::vector<GridEdge> measureEdges(const std::vector<PulseEdge>& edges, const BeatTrack& beats,
                                   const std::vector<DivideChange>& divides,
                                   const std::vector<int64_t>& callStarts) {
    std::vector<GridEdge> measured;
    measured.reserve(edges.size());
    EdgeMeter meter(divides);
    auto nextCall = callStarts.begin();
    for (const PulseEdge& edge : edges) {
        for (; nextCall != callStarts.end() && *nextCall <= edge.sample; ++nextCall) {
            meter.stretchStarts(*nextCall);
        }
        measured.push_back(meter.measure(edge, beats));
    }
    return measured;
}

std::vector<LockStretch> lockStretches(const std::vector<GridEdge>& edges, const BeatTrack& beats,
                                       std::vector<int64_t> boundaries, double threshold) {
    LockTracker tracker(std::move(boundaries), threshold);
    for (const GridEdge& edge : edges) {
        tracker.add(edge, beats);
    }
    return tracker.finish(beats.length());
}

}  // namespace kx::host
