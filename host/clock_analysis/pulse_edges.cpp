#include "host/clock_analysis/pulse_edges.h"

namespace kx::host {

void appendEdges(std::span<const float> samples, int64_t firstSample, float& level,
                 std::vector<PulseEdge>& edges) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != level) {
            edges.push_back({firstSample + static_cast<int64_t>(i), samples[i] > level});
            level = samples[i];
        }
    }
}

}  // namespace kx::host
