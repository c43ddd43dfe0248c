#include "host/measure/edge_analysis.h"

#include <algorithm>
#include <cmath>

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
    const int64_t length = beats.length();
    boundaries.push_back(0);
    boundaries.push_back(length);
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
    std::erase_if(boundaries, [length](int64_t at) { return at < 0 || at > length; });

    std::vector<LockStretch> stretches;
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        LockStretch stretch;
        stretch.from = boundaries[i];
        stretch.to = boundaries[i + 1];
        const auto first =
            std::lower_bound(edges.begin(), edges.end(), stretch.from,
                             [](const GridEdge& edge, int64_t at) { return edge.sample < at; });
        const auto end =
            std::lower_bound(first, edges.end(), stretch.to,
                             [](const GridEdge& edge, int64_t at) { return edge.sample < at; });

        // The lock starts at the first correction below the threshold that follows the last
        // one at or above it.
        std::optional<int64_t> lockedAt;
        for (auto edge = first; edge != end; ++edge) {
            if (!edge->correction) {
                continue;
            }
            ++stretch.corrections;
            if (std::abs(edge->error) >= threshold) {
                lockedAt.reset();
            } else if (!lockedAt) {
                lockedAt = edge->sample;
            }
        }
        stretch.lockedAt = lockedAt;
        if (first != end) {
            const BlockTiming* block = beats.blockAt((end - 1)->sample);
            if (block != nullptr && block->beatsPerSample > 0.0) {
                stretch.lastDistance = std::abs((end - 1)->error) / block->beatsPerSample;
            }
        }
        if (lockedAt) {
            for (auto edge = first; edge != end; ++edge) {
                const BlockTiming* block = beats.blockAt(edge->sample);
                if (edge->sample >= *lockedAt && block != nullptr && block->beatsPerSample > 0.0) {
                    stretch.largestDistance = std::max(
                        stretch.largestDistance, std::abs(edge->error) / block->beatsPerSample);
                }
            }
        }
        stretches.push_back(stretch);
    }
    return stretches;
}

}  // namespace kx::host
