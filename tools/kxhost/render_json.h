#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/kxhost/render_summary.h"

namespace kx::tool {

// A file a render wrote, for its report.
struct WrittenFile {
    std::string kind;  // "wav", "edges-csv", "picture", "picture-script"
    std::string path;
    std::vector<std::string> channels;  // a WAV's channels, by output name
    std::optional<std::size_t> edges;   // the rows of an edge CSV
};

// The summary as JSON in the schema of `info --json`: the run, the edges and corrections,
// each stretch's lock, the announcements and the files written. Times are samples, with
// seconds beside them.
nlohmann::ordered_json renderAsJson(const RenderReport& report,
                                    const std::vector<WrittenFile>& files);

}  // namespace kx::tool
