#pragma once

#include <string>
#include <vector>

#include "host/edge_analysis.h"

namespace kx::tool {

// Writes one line per edge: its sample, "rising" or "falling", the host's beat position at
// that sample and, at a correction, the phase error in beats (empty at the other edges).
// Throws HostError naming the file when it cannot be written.
void writeEdgeCsv(const std::string& path, const std::vector<host::GridEdge>& edges);

}  // namespace kx::tool
