#pragma once

#include <string>
#include <utility>

#include "host/probe/input_signals.h"
#include "host/validate/session.h"

namespace kx::host::validate {

// A long run: one second of noise on the inputs to give the module some state, then this
// many seconds of one signal, at 48 kHz in large blocks, every block checked as always. A
// fault that shows only after seconds (a decaying state reaching subnormals, a counter that
// overflows) shows here.
inline constexpr int LongRunSeconds = 30;
inline constexpr std::pair<Signal, const char*> LongRunSignals[] = {
    {Signal::Silence, "silence"}, {Signal::Dc, "DC"}, {Signal::Noise, "noise"}};

void singlePartLongRun(Session& session, const std::string& path, Signal signal);
void splitLongRun(Session& session, const std::string& path, Signal signal);

}  // namespace kx::host::validate
