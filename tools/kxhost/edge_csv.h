#pragma once

#include <fstream>
#include <string>

#include "host/measure/edge_analysis.h"

namespace kx::tool {

// The edges of a pulse train, one line each as they are measured: the sample, "rising" or
// "falling", the host's beat position at that sample and, at a correction, the phase error
// in beats (empty at the other edges). Numbers of any size are written in full.
class EdgeCsvWriter {
public:
    // Opens the file and writes the header; throws HostError naming it when it cannot.
    explicit EdgeCsvWriter(const std::string& path);

    // Throws HostError naming the file when a line cannot be written.
    void write(const host::GridEdge& edge);
    void close();

private:
    void check();

    std::string path_;
    std::ofstream file_;
};

}  // namespace kx::tool
