#pragma once

#include <string>

#include "tools/kxhost/render_summary.h"

namespace kx::tool {

// A gnuplot script that draws the render as a PNG at `pngPath`: one panel around the start
// and around each moment (at most eight), with the pulse train over the host's beats and
// the 1/divide grid that its falling edges lock to; below them, across the whole run, the
// phase error of every correction on a logarithmic axis with the lock threshold, so that
// the lock's convergence shows as a falling line. The data are inside the script.
std::string pictureScript(const RenderReport& report, const std::string& pngPath);

// Runs gnuplot on the script. Throws HostError when gnuplot is missing or fails.
void runGnuplot(const std::string& scriptPath);

}  // namespace kx::tool
