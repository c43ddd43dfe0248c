#include "tools/kxhost/edge_csv.h"

#include <cstdio>
#include <fstream>

#include "host/host_error.h"

namespace kx::tool {

void writeEdgeCsv(const std::string& path, const std::vector<host::GridEdge>& edges) {
    std::ofstream file(path);
    if (!file) {
        throw host::HostError(path + ": cannot write");
    }
    file << "sample,edge,host_beat,phase_error\n";
    for (const host::GridEdge& edge : edges) {
        char line[96];
        int length =
            std::snprintf(line, sizeof line, "%lld,%s,%.9f,", static_cast<long long>(edge.sample),
                          edge.rising ? "rising" : "falling", edge.hostBeat);
        if (edge.correction) {
            length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length),
                                    "%.9f", edge.error);
        }
        file.write(line, length);
        file << '\n';
    }
    file.close();
    if (!file) {
        throw host::HostError(path + ": cannot write");
    }
}

}  // namespace kx::tool
