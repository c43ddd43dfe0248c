#include "tests/support/block_edges.h"

namespace kx::test {

std::vector<host::PulseEdge> edgesOf(std::span<const float> samples) {
    std::vector<host::PulseEdge> edges;
    float level = 0.0f;
    host::appendEdges(samples, 0, level, edges);
    return edges;
}

std::vector<host::PulseEdge> edgesOfBlocks(host::SinglePartInstance& instance, int32_t pin,
                                           int64_t length, int32_t blockSize) {
    std::vector<host::PulseEdge> edges;
    float level = 0.0f;
    for (int64_t done = 0; done < length; done += blockSize) {
        instance.process(0, blockSize);
        host::appendEdges(instance.output(pin), done, level, edges);
    }
    return edges;
}

std::vector<int64_t> samplesOf(const std::vector<host::PulseEdge>& edges, std::size_t count) {
    std::vector<int64_t> samples;
    for (std::size_t i = 0; i < count && i < edges.size(); ++i) {
        samples.push_back(edges[i].sample);
    }
    return samples;
}

}  // namespace kx::test
