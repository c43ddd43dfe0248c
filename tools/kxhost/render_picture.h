#pragma once

#include <string>

#include "tools/kxhost/render_summary.h"

namespace kx::tool {

// The moments after the start that the picture shows a window of.
inline constexpr std::size_t PictureMoments = 7;

// A gnuplot script that draws the render's pulse train as a PNG at `pngPath`, a path
// relative to the folder the script is run in: one panel around the start
// and around each moment (at most eight), with the pulse train over the host's beats and
// the 1/divide grid that its falling edges lock to; below them, across the whole run, the
// phase error of every correction on a logarithmic axis with the lock threshold, so that
// the lock's convergence shows as a falling line. The data are inside the script.
std::string pictureScript(const RenderReport& report, const std::string& pngPath);

// Whether a program named gnuplot is on the search path.
bool gnuplotInstalled();

// Whether a render may go without it, writing the picture's script alone: on Windows, where
// no package manager brings it; on Linux the setup installs it, and a render refuses.
bool gnuplotOptional() noexcept;

// Runs gnuplot on the script `scriptName` in `folder`. Throws HostError when gnuplot is
// missing or fails, naming the script as `shownName`.
void runGnuplot(const std::string& folder, const std::string& scriptName,
                const std::string& shownName);

}  // namespace kx::tool
