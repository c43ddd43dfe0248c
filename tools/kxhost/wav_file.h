#pragma once

#include <string>
#include <vector>

#include "host/scripted_render.h"

namespace kx::tool {

// Writes the outputs as one WAV file of 32-bit float samples, one channel per output in
// their order; the channels' pin names go into the file's comment. Throws HostError naming
// the file when it cannot be written.
void writeWav(const std::string& path, const std::vector<host::RenderedOutput>& outputs,
              int sampleRate);

}  // namespace kx::tool
