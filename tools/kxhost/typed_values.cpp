#include "tools/kxhost/typed_values.h"

#include <cmath>
#include <string>

#include "tools/kxhost/command_line.h"

namespace kx::tool {
namespace {

// Beyond 2^53 samples a double no longer counts every sample, and beyond 2^53 beats a
// transport's position no longer moves.
constexpr double MostSamples = 9007199254740992.0;
constexpr double MostBeat = 9007199254740992.0;

// "[[hh:]mm:]ss[.frac]" as seconds: minutes and seconds below 60 after the first field.
double clockSeconds(std::string_view option, std::string_view text) {
    double seconds = 0.0;
    std::size_t start = 0;
    int fields = 0;
    while (true) {
        const std::size_t colon = text.find(':', start);
        const std::string_view field = text.substr(start, colon - start);
        const bool last = colon == std::string_view::npos;
        if (field.empty() || field.find_first_not_of(last ? "0123456789." : "0123456789") !=
                                 std::string_view::npos) {
            throw UsageError(quoted(option, text) + " is not a time ([[hh:]mm:]ss[.frac])");
        }
        const double value = parseNumber(option, field);
        if (fields > 0 && value >= 60.0) {
            throw UsageError(quoted(option, text) + " has a field of 60 or more after the first");
        }
        seconds = seconds * 60.0 + value;
        ++fields;
        if (last) {
            break;
        }
        start = colon + 1;
    }
    if (fields > 3) {
        throw UsageError(quoted(option, text) + " is not a time ([[hh:]mm:]ss[.frac])");
    }
    return seconds;
}

// Whether a time's text is a clock time, which holds colons of its own.
bool isClockTime(std::string_view text) { return text.find(':') != std::string_view::npos; }

}  // namespace

bool isMovingBeat(double beat) { return std::abs(beat) <= MostBeat; }

std::optional<double> parseBeatTime(std::string_view option, std::string_view text) {
    if (text.empty() || text.back() != 'b') {
        return std::nullopt;
    }
    const double beat = parseNumber(option, text.substr(0, text.size() - 1));
    if (!isMovingBeat(beat)) {
        throw UsageError(quoted(option, text) +
                         " is beyond beat 2^53, where a transport's beat position stops moving");
    }
    return beat;
}

double parseTimeSeconds(std::string_view option, std::string_view text) {
    return isClockTime(text) ? clockSeconds(option, text) : parseTime(option, text);
}

int64_t parseTimeSample(std::string_view option, std::string_view text, double sampleRate) {
    if (!text.empty() && text.back() == 's') {
        return parseWhole(option, text.substr(0, text.size() - 1), 0, INT64_MAX);
    }
    const double seconds = parseTimeSeconds(option, text);
    const double sample = std::round(seconds * sampleRate);
    if (sample > MostSamples) {
        throw UsageError(quoted(option, text) + " is out of range");
    }
    return static_cast<int64_t>(sample);
}

}  // namespace kx::tool
