#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kx::tool {

// Values in the forms people type them, as the field's command-line tools take them. Each
// throws UsageError naming the option and quoting the text.

// A time as a sample at `sampleRate`, 0 or more: seconds ("2.5"), a clock time
// "[[hh:]mm:]ss[.frac]" ("1:30", "1:02:03.5"), or a sample count "NNNs" ("44100s").
int64_t parseTimeSample(std::string_view option, std::string_view text, double sampleRate);

// A time in seconds or as a clock time, as parseTimeSample reads them, before it becomes a
// sample.
double parseTimeSeconds(std::string_view option, std::string_view text);

// A time written as a position of the host's transport, "NNb" or "NN.5b" beats; none for a
// time in another form.
std::optional<double> parseBeatTime(std::string_view option, std::string_view text);

// Whether a transport can stand at `beat` and still move: its position is a double, which
// beyond 2^53 beats no longer changes by a sample's worth. NaN is not.
bool isMovingBeat(double beat);

}  // namespace kx::tool
