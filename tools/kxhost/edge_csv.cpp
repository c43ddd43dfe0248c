#include "tools/kxhost/edge_csv.h"

#include <charconv>
#include <span>
#include <string_view>

namespace kx::tool {
namespace {

// The longest line: a 64-bit sample, and two doubles written in full with nine decimals
// (the largest has 309 digits before the point).
constexpr std::size_t LongestLine = 20 + 9 + 2 * (1 + 309 + 1 + 9) + 4;

char* fixed9(char* into, char* end, double value) {
    return std::to_chars(into, end, value, std::chars_format::fixed, 9).ptr;
}

}  // namespace

EdgeCsvWriter::EdgeCsvWriter(StagedFile& file) : file_(file) {
    const std::string_view header = "sample,edge,host_beat,phase_error\n";
    file_.append(std::as_bytes(std::span(header)));
    file_.markWhole();
}

void EdgeCsvWriter::write(const host::GridEdge& edge) {
    char line[LongestLine];
    char* const end = line + sizeof line;
    char* at = std::to_chars(line, end, edge.sample).ptr;
    const std::string_view kind = edge.rising ? ",rising," : ",falling,";
    at = std::copy(kind.begin(), kind.end(), at);
    at = fixed9(at, end, edge.hostBeat);
    *at++ = ',';
    if (edge.correction) {
        at = fixed9(at, end, edge.error);
    }
    *at++ = '\n';
    file_.append(std::as_bytes(std::span(line, static_cast<std::size_t>(at - line))));
}

}  // namespace kx::tool
