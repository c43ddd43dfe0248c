#pragma once

#include <string>

#include "host/clock_analysis/edge_analysis.h"
#include "tools/kxhost/staged_file.h"

namespace kx::tool {

// The edges of a pulse train, one line each as they are measured: the sample, "rising" or
// "falling", the host's beat position at that sample and, at a correction, the phase error
// in beats (empty at the other edges). Numbers of any size are written in full.
class EdgeCsvWriter {
public:
    // Writes the header into `file`; throws HostError naming it when it cannot.
    explicit EdgeCsvWriter(StagedFile& file);

    // Throws HostError naming the file when a line cannot be written.
    void write(const host::GridEdge& edge);
    // Every line so far is whole.
    void markWhole() noexcept { file_.markWhole(); }
    void close() { file_.close(); }

private:
    StagedFile& file_;
};

}  // namespace kx::tool
