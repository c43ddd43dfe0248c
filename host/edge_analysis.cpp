#include "host/edge_analysis.h"

#include <algorithm>
#include <cmath>

namespace kx::host {

std::vector<GridEdge> measureEdges(const std::vector<PulseEdge>& edges, const BeatTrack& beats,
                                   const std::vector<DivideChange>& divides,
                                   const std::vector<int64_t>& callStarts) {
    std::vector<GridEdge> measured;
    measured.reserve(edges.size());
    auto nextDivide = divides.begin();
    int32_t divide = 1;
    auto nextCall = callStarts.begin();
    int64_t callStart = -1;
    int64_t lastEdgeCall = -2;
    int64_t risingCount = 0;
    for (const PulseEdge& edge : edges) {
        for (; nextDivide != divides.end() && nextDivide->at <= edge.sample; ++nextDivide) {
            divide = nextDivide->divide > 0 ? nextDivide->divide : divide;
        }
        for (; nextCall != callStarts.end() && *nextCall <= edge.sample; ++nextCall) {
            callStart = *nextCall;
        }
        risingCount %= divide;
        const double place =
            (static_cast<double>(risingCount) + (edge.rising ? 0.5 : 0.0)) / divide;
        if (edge.rising) {
            ++risingCount;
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
            block != nullptr && block->playing && block->answered && callStart != lastEdgeCall;
        lastEdgeCall = callStart;
        measured.push_back(grid);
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
