#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/clock_analysis/edge_analysis.h"
#include "host/describe/plugin_description.h"
#include "host/measure/scripted_render.h"
#include "tools/kxhost/render_plan.h"
#include "tools/kxhost/render_recorder.h"

namespace kx::tool {

// What a render produced, measured, for the summary and the picture.
struct RenderReport {
    const host::PluginDescription& description;
    const RenderPlan& plan;
    const host::RenderTake& take;
    const std::vector<OutputStats>& outputs;          // one per audio output, in the take's order
    const PulseTrain* pulse;                          // the first output that is one; null without
    const std::vector<host::LockStretch>& stretches;  // of the pulse train
    const std::vector<Moment>& moments;
};

// How a stretch between moments went, for the summary and the JSON.
enum class StretchState { Locked, NotLocked, TransportStopped, NoCorrections, NoTimeInformation };
StretchState stretchState(const RenderReport& report, const host::LockStretch& stretch);

// The moments that start a stretch, by label: "render start", "start, tempo 90".
std::string stretchLabel(const RenderReport& report, const host::LockStretch& stretch);

// A pin's name by its index; none for an index the plug-in did not describe.
std::optional<std::string> pinName(const RenderReport& report, int32_t pin);

// Whether a start of the transport applied during the render.
bool transportStarted(const RenderReport& report);

// The summary for the terminal: the run, each audio output's peak and RMS; for a pulse
// train the number of edges, for each stretch between moments when the pulses locked (phase
// error below 0.001 beat), how far an edge stood from the grid after that and how far the
// stretch's last edge stood, in samples; and every announcement the plug-in made.
std::string renderSummary(const RenderReport& report);

// The script's block sizes: "blocks of 64", "blocks of 32 to 512 (seed 1)".
std::string blocksText(const host::RenderScript& script);

// The seconds of a sample at the render's rate, with three decimals: "5.001 s".
std::string secondsText(int64_t sample, float sampleRate);

}  // namespace kx::tool
