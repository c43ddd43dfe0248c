#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/clock_analysis/edge_analysis.h"
#include "host/describe/pin_choices.h"
#include "host/describe/plugin_description.h"
#include "host/measure/scripted_render.h"
#include "tools/kxhost/command_line.h"
#include "tools/kxhost/input_signals.h"
#include "tools/kxhost/wav_file.h"

namespace kx::tool {

// The limits of a render's sample rate and block size.
inline constexpr int64_t MostSampleRate = 768000;
inline constexpr int64_t MostBlockSize = 65536;

// The options of `kxhost render`, and the text of its help above them.
const std::vector<OptionRule>& renderOptions();
extern const char* const RenderDescription;

// The plug-in's first enumeration input: the pin that --divide and --divide-at set.
struct ChoicePin {
    int32_t index = 0;
    std::string name;
    std::vector<host::PinChoice> choices;
};

// A render as the command line asks for it.
// A pin event of the plan as a moment's label names it: "Gain 2", "Pulse Divide 8".
struct PinEventLabel {
    host::PinEvent event;
    std::string label;
};

struct RenderPlan {
    host::RenderScript script;
    std::optional<ChoicePin> choicePin;
    std::vector<InputPlan> inputs;           // the audio inputs that --input feeds
    std::vector<PinEventLabel> eventLabels;  // the events after the first sample
    std::string outDir;
    std::optional<std::string> wavFile;  // the WAV's path, when not the folder's NAME.wav
    std::optional<std::string> csvFile;  // the edge CSV's, when not NAME-edges.csv
    bool noOverwrite = false;            // refuse to replace an earlier file
    SampleFormat format = SampleFormat::Float;
    bool picture = true;
    // What the command line asks that does nothing or leaves something out, one line each.
    std::vector<std::string> warnings;
};

// Reads the render options against the plug-in's pins. Times are seconds from the start of
// the render and become samples at the sample rate. The input files' headers are read here:
// without --seconds the render lasts as long as the longest. Throws UsageError for a value
// that is out of range, past the end of the render, or not a choice of the pin, and
// HostError for an input file that cannot be read or has another sample rate.
RenderPlan planRender(const ParsedArguments& arguments, const host::PluginDescription& description);

// The pulses per beat in force over the run: the numbers of the choices the script sends to
// the choice pin, from the sample each applies at, in time order. Every event of a plan lies
// within the render, so the host sends them all.
std::vector<host::DivideChange> divideChanges(const RenderPlan& plan);

// Something that happened in the run, for the summary and the picture: a transport change
// at the block it applied at, or a new value of the choice pin at its sample.
struct Moment {
    int64_t at = 0;
    std::string label;  // "start", "jump to beat 16.3", "Pulse Divide 8", ...
};

// The moments in time order; those at the same sample share one label. A new value of the
// choice pin at sample 0 is its value from the start, not a moment.
std::vector<Moment> runMoments(const RenderPlan& plan, const host::RenderTake& take);

// A number as short as it reads: 16.3, 90, 0.000125.
std::string shortNumber(double value);

}  // namespace kx::tool
