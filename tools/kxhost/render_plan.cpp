#include "tools/kxhost/render_plan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "host/measure/beat_times.h"
#include "host/run/host_error.h"
#include "tools/kxhost/pin_settings.h"
#include "tools/kxhost/typed_values.h"

namespace kx::tool {
namespace {

using Change = host::Transport::Change;

constexpr double DefaultStartSeconds = 1.0;

// A WAV file counts its bytes in 32 bits; the header takes the rest.
constexpr double MostWavBytes = 4294967295.0 - 4096.0;

// The beat that `tempo` reaches over the whole render, from the largest jump.
void checkTempo(std::string_view option, std::string_view text, double tempo, double seconds) {
    if (!isMovingBeat(tempo / 60.0 * seconds)) {
        throw UsageError(quoted(option, text) +
                         " would carry the beat past 2^53 within the render, where a "
                         "transport's beat position stops moving");
    }
}

std::optional<ChoicePin> findChoicePin(const host::PluginDescription& description) {
    for (const host::PinDescription& pin : description.pins) {
        if (pin.direction == PinDirection::Input && pin.datatype == PinDatatype::Enumeration) {
            ChoicePin choicePin{pin.index, pin.name, {}};
            if (pin.datatypeExtra) {
                try {
                    choicePin.choices = host::parseChoices(*pin.datatypeExtra);
                } catch (const host::HostError& error) {
                    throw host::HostError(description.path + ": pin " + pin.name + ": " +
                                          error.what());
                }
            }
            return choicePin;
        }
    }
    return std::nullopt;
}

std::string choiceList(const ChoicePin& pin) {
    std::string list;
    for (const host::PinChoice& choice : pin.choices) {
        list += (list.empty() ? "" : ", ") + choice.text;
    }
    return list;
}

host::PinChoice choiceFor(const std::optional<ChoicePin>& pin, std::string_view option,
                          std::string_view text) {
    if (!pin) {
        throw UsageError("--" + std::string(option) + ": the plug-in has no enumeration input");
    }
    const std::optional<host::PinChoice> choice = host::findChoice(pin->choices, text);
    if (!choice) {
        throw UsageError(quoted(option, text) + " is not a choice of " + pin->name + " (" +
                         choiceList(*pin) + ")");
    }
    return *choice;
}

// A time as the command line gives it: a sample, or a beat that the transport has to reach.
struct When {
    int64_t sample = 0;
    std::optional<double> beat;
};

class TimeReader {
public:
    TimeReader(double sampleRate, int64_t length) : sampleRate_(sampleRate), length_(length) {}

    // A time within the render, as a sample.
    int64_t sampleAt(std::string_view option, std::string_view text) const {
        const int64_t sample = parseTimeSample(option, text, sampleRate_);
        if (sample > 0 && sample >= length_) {
            throw UsageError(quoted(option, text) + " is not before the end of the render");
        }
        return sample;
    }

    // A time within the render, or a beat of the transport.
    When whenAt(std::string_view option, std::string_view text) const {
        const std::optional<double> beat = parseBeatTime(option, text);
        return beat ? When{0, beat} : When{sampleAt(option, text), std::nullopt};
    }

    // The end of a stretch, or a beat of the transport.
    When endWhen(std::string_view option, std::string_view text) const {
        const std::optional<double> beat = parseBeatTime(option, text);
        return beat ? When{0, beat} : When{endAt(option, text), std::nullopt};
    }

    double seconds() const noexcept { return static_cast<double>(length_) / sampleRate_; }

    // The end of a stretch: any time after its start, the render's end at the latest.
    int64_t endAt(std::string_view option, std::string_view text) const {
        return std::min(parseTimeSample(option, text, sampleRate_), length_);
    }

private:
    double sampleRate_;
    int64_t length_;
};

// What the command line times by beats, waiting until the transport's run is known: the
// transport changes, the stretches without time information and the pin events.
struct BeatTimedPlan {
    struct Asked {
        std::string option;
        std::string text;
    };
    struct Stretch {
        When from;
        When to;
        std::string text;
    };
    struct Event {
        When at;
        host::PinEvent event;
        Asked asked;
    };

    std::vector<host::BeatTimedChange> changes;
    std::vector<Asked> changesAsked;
    std::vector<Stretch> silent;
    std::vector<Event> later;
};

void readBlockSizes(const ParsedArguments& arguments, RenderPlan& plan) {
    const OptionRule& rule = ruleNamed(renderOptions(), "block-size");
    const auto [low, high] =
        parseWholeOrRange("block-size", arguments.text("block-size"), rule.min, rule.max);
    plan.script.minBlockSize = static_cast<int32_t>(low);
    plan.script.maxBlockSize = static_cast<int32_t>(high);
    plan.script.seed = static_cast<uint32_t>(arguments.whole("seed"));
    if (arguments.has("seed") && low == high) {
        plan.warnings.push_back("--seed has no effect: every block is " + std::to_string(low) +
                                " samples (-b MIN:MAX draws random sizes)");
    }
}

void readTransport(const ParsedArguments& arguments, const TimeReader& time,
                   host::RenderScript& script, BeatTimedPlan& beatTimed) {
    auto schedule = [&](std::string_view option, std::string_view text, std::string_view at,
                        Change change, double value = 0.0) {
        const When when = time.whenAt(option, at);
        if (when.beat) {
            beatTimed.changes.push_back({*when.beat, change, value});
            beatTimed.changesAsked.push_back({std::string(option), std::string(text)});
        } else {
            script.transport.push_back({static_cast<uint64_t>(when.sample), change, value});
        }
    };
    for (const std::string& text : arguments.values("start-at")) {
        schedule("start-at", text, text, Change::Start);
    }
    // Unless told otherwise the transport starts a second in, so that a render shows the
    // plug-in free running and then following the host's beat.
    const auto defaultStart = static_cast<int64_t>(
        std::llround(DefaultStartSeconds * static_cast<double>(script.sampleRate)));
    if (!arguments.has("start-at") && !arguments.has("stopped") && defaultStart < script.length) {
        script.transport.push_back({static_cast<uint64_t>(defaultStart), Change::Start, 0.0});
    }
    for (const std::string& text : arguments.values("stop-at")) {
        schedule("stop-at", text, text, Change::Stop);
    }
    for (const std::string& text : arguments.values("jump-at")) {
        const auto [at, beat] = splitPair("jump-at", text, "TIME:BEAT");
        const double position = parseNumber("jump-at", beat);
        if (!isMovingBeat(position)) {
            throw UsageError(quoted("jump-at", text) +
                             ": the beat is beyond 2^53, where a transport's beat position "
                             "stops moving");
        }
        schedule("jump-at", text, at, Change::Jump, position);
    }
    for (const std::string& text : arguments.values("tempo-at")) {
        const auto [at, tempo] = splitPair("tempo-at", text, "TIME:BPM");
        const double value = parsePositive("tempo-at", tempo);
        checkTempo("tempo-at", text, value, time.seconds());
        schedule("tempo-at", text, at, Change::Tempo, value);
    }
    for (const std::string& text : arguments.values("no-time-info")) {
        const auto [from, to] = splitRange("no-time-info", text);
        beatTimed.silent.push_back(
            {time.whenAt("no-time-info", from), time.endWhen("no-time-info", to), text});
    }
}

// The stretches without time information, as samples. Stretches that overlap or touch are
// one: the end of the first must not bring the time information back while the second
// still runs.
void scheduleSilence(const std::vector<std::pair<int64_t, int64_t>>& stretches,
                     host::RenderScript& script) {
    std::vector<std::pair<int64_t, int64_t>> silent = stretches;
    std::sort(silent.begin(), silent.end());
    for (std::size_t i = 0; i < silent.size();) {
        auto [first, end] = silent[i];
        for (++i; i < silent.size() && silent[i].first <= end; ++i) {
            end = std::max(end, silent[i].second);
        }
        script.transport.push_back({static_cast<uint64_t>(first), Change::AnswerNull, 0.0});
        script.transport.push_back({static_cast<uint64_t>(end), Change::AnswerRecords, 0.0});
    }
}

// "T:NAME=VALUE": the time ends at the last colon before the value's equals sign.
std::pair<std::string, std::string> splitTimedSetting(std::string_view option,
                                                      std::string_view text) {
    const std::size_t equals = text.find('=');
    const std::size_t colon =
        equals == std::string_view::npos ? std::string_view::npos : text.rfind(':', equals);
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= equals) {
        throw UsageError(quoted(option, text) + " is not TIME:NAME=VALUE");
    }
    return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

std::string eventPinName(const host::PluginDescription& description, int32_t pin) {
    for (const host::PinDescription& described : description.pins) {
        if (described.index == pin) {
            return described.name;
        }
    }
    return "pin " + std::to_string(pin);
}

std::string eventText(const host::PluginDescription& description, const host::PinEvent& event) {
    for (const host::PinDescription& pin : description.pins) {
        if (pin.index != event.pin) {
            continue;
        }
        if (pin.datatype == PinDatatype::Float) {
            return pin.name + " " +
                   shortNumber(static_cast<double>(std::bit_cast<float>(event.value)));
        }
        if (pin.datatype == PinDatatype::Enumeration && pin.datatypeExtra) {
            try {
                for (const host::PinChoice& choice : host::parseChoices(*pin.datatypeExtra)) {
                    if (choice.number == event.value) {
                        return pin.name + " " + choice.text;
                    }
                }
            } catch (const host::HostError&) {
                // the number stands for itself
            }
        }
        return pin.name + " " + std::to_string(event.value);
    }
    return "pin " + std::to_string(event.pin) + " " + std::to_string(event.value);
}

void readPinEvents(const ParsedArguments& arguments, const host::PluginDescription& description,
                   const TimeReader& time, RenderPlan& plan, BeatTimedPlan& beatTimed) {
    plan.choicePin = findChoicePin(description);
    std::vector<host::PinEvent> atStart;
    std::vector<std::string> setBy;  // the option that set each of atStart, as given
    auto setAtStart = [&](const host::PinEvent& event, const std::string& given) {
        for (std::size_t i = 0; i < atStart.size(); ++i) {
            if (atStart[i].pin == event.pin) {
                throw UsageError(given + ": " + eventPinName(description, event.pin) +
                                 " is set already by " + setBy[i]);
            }
        }
        atStart.push_back(event);
        setBy.push_back(given);
    };
    const std::optional<std::string> initial = arguments.value("divide");
    if (initial) {
        const host::PinChoice choice = choiceFor(plan.choicePin, "divide", *initial);
        setAtStart({0, plan.choicePin->index, choice.number}, quoted("divide", *initial));
    }
    for (const std::string& text : arguments.values("set")) {
        setAtStart(pinSetting(description, "set", text, text, 0), quoted("set", text));
    }
    // The host delivers each input's default before the first sample, unless the command
    // line sets the pin there.
    for (const host::PinEvent& event : defaultPinEvents(description)) {
        if (std::none_of(atStart.begin(), atStart.end(),
                         [&event](const host::PinEvent& set) { return set.pin == event.pin; })) {
            plan.script.pinEvents.push_back(event);
        }
    }
    plan.script.pinEvents.insert(plan.script.pinEvents.end(), atStart.begin(), atStart.end());

    for (const std::string& text : arguments.values("divide-at")) {
        const auto [at, value] = splitPair("divide-at", text, "TIME:N");
        const host::PinChoice choice = choiceFor(plan.choicePin, "divide-at", value);
        beatTimed.later.push_back({time.whenAt("divide-at", at),
                                   {0, plan.choicePin->index, choice.number},
                                   {"divide-at", text}});
    }
    for (const std::string& text : arguments.values("set-at")) {
        const auto [at, setting] = splitTimedSetting("set-at", text);
        const When when = time.whenAt("set-at", at);
        beatTimed.later.push_back({when,
                                   pinSetting(description, "set-at", text, setting, when.sample),
                                   {"set-at", text}});
    }
}

// Turns the beats into samples where the transport reaches them, and puts what they time into
// the script. A beat the transport never reaches is refused, except as the end of a stretch
// without time information, which then lasts to the render's end.
void placeBeatTimed(const host::PluginDescription& description, const BeatTimedPlan& beatTimed,
                    RenderPlan& plan) {
    host::RenderScript& script = plan.script;
    std::vector<double> beats;
    for (const BeatTimedPlan::Stretch& stretch : beatTimed.silent) {
        beats.push_back(stretch.from.beat.value_or(0.0));
        beats.push_back(stretch.to.beat.value_or(0.0));
    }
    for (const BeatTimedPlan::Event& event : beatTimed.later) {
        beats.push_back(event.at.beat.value_or(0.0));
    }
    const bool anyBeat =
        !beatTimed.changes.empty() ||
        std::any_of(beatTimed.silent.begin(), beatTimed.silent.end(),
                    [](const auto& stretch) { return stretch.from.beat || stretch.to.beat; }) ||
        std::any_of(beatTimed.later.begin(), beatTimed.later.end(),
                    [](const auto& event) { return event.at.beat.has_value(); });
    const host::BeatSamples found =
        anyBeat ? host::findBeatSamples(script, beatTimed.changes, beats) : host::BeatSamples{};
    auto refuse = [&found](const BeatTimedPlan::Asked& asked, double beat) {
        return UsageError(quoted(asked.option, asked.text) + ": " + found.neverReached(beat));
    };

    for (std::size_t i = 0; i < beatTimed.changes.size(); ++i) {
        if (!found.changes[i]) {
            throw refuse(beatTimed.changesAsked[i], beatTimed.changes[i].beat);
        }
        script.transport.push_back({static_cast<uint64_t>(*found.changes[i]),
                                    beatTimed.changes[i].change, beatTimed.changes[i].value});
    }

    std::size_t beat = 0;
    std::vector<std::pair<int64_t, int64_t>> silent;
    for (const BeatTimedPlan::Stretch& stretch : beatTimed.silent) {
        const BeatTimedPlan::Asked asked{"no-time-info", stretch.text};
        int64_t first = stretch.from.sample;
        if (stretch.from.beat) {
            if (!found.beats[beat]) {
                throw refuse(asked, *stretch.from.beat);
            }
            first = *found.beats[beat];
        }
        const int64_t end =
            stretch.to.beat ? found.beats[beat + 1].value_or(script.length) : stretch.to.sample;
        beat += 2;
        if (end <= first) {
            throw UsageError(quoted("no-time-info", stretch.text) + " ends before it starts");
        }
        silent.emplace_back(first, end);
    }
    scheduleSilence(silent, script);

    for (const BeatTimedPlan::Event& timed : beatTimed.later) {
        host::PinEvent event = timed.event;
        event.at = timed.at.sample;
        if (timed.at.beat) {
            if (!found.beats[beat]) {
                throw refuse(timed.asked, *timed.at.beat);
            }
            event.at = *found.beats[beat];
        }
        ++beat;
        script.pinEvents.push_back(event);
        plan.eventLabels.push_back({event, eventText(description, event)});
    }
}

std::string changeLabel(const host::Transport::ScheduledChange& change) {
    switch (change.change) {
    case Change::Start:
        return "start";
    case Change::Stop:
        return "stop";
    case Change::Jump:
        return "jump to beat " + shortNumber(change.value);
    case Change::Tempo:
        return "tempo " + shortNumber(change.value);
    case Change::AnswerNull:
        return "no time information";
    case Change::AnswerRecords:
        return "time information again";
    }
    return "";
}

// The audio inputs that --input feeds, and the length of the longest file among them.
struct InputFiles {
    std::vector<InputPlan> plans;
    std::optional<int64_t> longest;
    std::vector<std::string> warnings;
};

// "channel 2 of 2 is", "channels 2, 3 of 3 are".
std::string unusedChannels(const std::vector<int>& unused, int channels) {
    std::string list;
    for (const int channel : unused) {
        list += (list.empty() ? "" : ", ") + std::to_string(channel);
    }
    return (unused.size() == 1 ? "channel " : "channels ") + list + " of " +
           std::to_string(channels) + (unused.size() == 1 ? " is" : " are");
}

// Reads --input and the headers of its files: a file must be at the render's rate and hold
// the channel asked for. Standard input is read as the render goes and checked then.
InputFiles readInputs(const ParsedArguments& arguments, const host::PluginDescription& description,
                      double sampleRate) {
    InputFiles inputs;
    std::map<std::string, std::pair<SoundFileInfo, std::set<int>>> files;
    for (const std::string& text : arguments.values("input")) {
        InputPlan input = parseInput(description, text);
        if (std::any_of(inputs.plans.begin(), inputs.plans.end(),
                        [&input](const InputPlan& fed) { return fed.pin == input.pin; })) {
            throw UsageError(quoted("input", text) + ": " + input.name + " is fed twice");
        }
        const bool piped = input.kind == InputPlan::Kind::File && input.path == "-";
        if (piped && std::any_of(inputs.plans.begin(), inputs.plans.end(),
                                 [](const InputPlan& fed) { return fed.path == "-"; })) {
            throw UsageError(quoted("input", text) +
                             ": standard input is read once, so it feeds one input");
        }
        if (input.kind == InputPlan::Kind::File && !piped) {
            if (!files.contains(input.path)) {
                files[input.path].first = readSoundFileInfo(input.path);
            }
            const SoundFileInfo& info = files[input.path].first;
            if (static_cast<double>(info.sampleRate) != sampleRate) {
                throw host::HostError(input.path + ": " + std::to_string(info.sampleRate) +
                                      " samples per second; the render runs at " +
                                      std::to_string(static_cast<int64_t>(sampleRate)));
            }
            if (input.channel > info.channels) {
                throw UsageError(quoted("input", text) + ": " + input.path + " has no channel " +
                                 std::to_string(input.channel) + " (it has " +
                                 std::to_string(info.channels) + ")");
            }
            files[input.path].second.insert(input.channel);
            inputs.longest = std::max(inputs.longest.value_or(0), info.frames);
        }
        inputs.plans.push_back(std::move(input));
    }
    for (const auto& [path, file] : files) {
        std::vector<int> unused;
        for (int channel = 1; channel <= file.first.channels; ++channel) {
            if (!file.second.contains(channel)) {
                unused.push_back(channel);
            }
        }
        if (!unused.empty()) {
            inputs.warnings.push_back(path + ": " + unusedChannels(unused, file.first.channels) +
                                      " not used (--input NAME=FILE:C feeds channel C)");
        }
    }
    return inputs;
}

// The length --seconds gives in seconds, a clock time or samples, checked against the WAV
// format's 4 GB.
int64_t checkedLength(const std::string& text, double sampleRate, int64_t mostSamples,
                      double channels, SampleFormat format) {
    // A length, not a time: "-3" is too short rather than before the start.
    if (text.starts_with('-')) {
        throw UsageError(quoted("seconds", text) + " must be above 0");
    }
    const int64_t length = parseTimeSample("seconds", text, sampleRate);
    if (length == 0) {
        const bool someTime = !text.ends_with('s') && parseTimeSeconds("seconds", text) > 0.0;
        throw UsageError(quoted("seconds", text) + (someTime ? " is shorter than one sample at " +
                                                                   shortNumber(sampleRate) + " Hz"
                                                             : " must be above 0"));
    }
    if (length > mostSamples) {
        throw UsageError(quoted("seconds", text) +
                         " makes a WAV file of more than 4 GB, the most the format holds (" +
                         shortNumber(channels) + " channels of " + sampleFormatText(format) + ")");
    }
    return length;
}

// What every plan of one command line shares, read once.
struct PlanBasics {
    double sampleRate;
    SampleFormat format;
    InputFiles inputs;
};

// The whole plan of a render of `length` samples.
RenderPlan planOfLength(const ParsedArguments& arguments,
                        const host::PluginDescription& description, const PlanBasics& basics,
                        int64_t length) {
    RenderPlan plan;
    host::RenderScript& script = plan.script;
    script.sampleRate = static_cast<float>(basics.sampleRate);
    script.length = length;
    plan.inputs = basics.inputs.plans;
    plan.warnings = basics.inputs.warnings;
    plan.format = basics.format;
    readBlockSizes(arguments, plan);
    const std::string tempo = arguments.text("tempo");
    script.tempo = arguments.number("tempo");
    checkTempo("tempo", tempo, script.tempo,
               static_cast<double>(script.length) / static_cast<double>(script.sampleRate));

    const TimeReader time(static_cast<double>(script.sampleRate), script.length);
    BeatTimedPlan beatTimed;
    readTransport(arguments, time, script, beatTimed);
    readPinEvents(arguments, description, time, plan, beatTimed);
    placeBeatTimed(description, beatTimed, plan);
    plan.outDir = arguments.text("out");
    plan.picture = !arguments.has("no-picture");
    plan.wavFile = arguments.value("wav");
    plan.csvFile = arguments.value("csv");
    plan.noOverwrite = arguments.has("no-overwrite");
    return plan;
}

}  // namespace

RenderPlan planRender(const ParsedArguments& arguments,
                      const host::PluginDescription& description) {
    const OptionRule& rateRule = ruleNamed(renderOptions(), "sample-rate");
    const auto sampleRate = static_cast<double>(
        parseSampleRate("sample-rate", arguments.text("sample-rate"), rateRule.min, rateRule.max));
    const PlanBasics basics{sampleRate, sampleFormatNamed(arguments.text("format")),
                            readInputs(arguments, description, sampleRate)};
    const InputFiles& inputs = basics.inputs;
    const SampleFormat format = basics.format;
    // A plug-in without an audio output is refused by the command; its plan is one channel's.
    const double channels =
        std::max(1.0, static_cast<double>(audioOutputNames(description).size()));
    const auto mostSamples =
        static_cast<int64_t>(MostWavBytes / (channels * bytesPerSample(format)));

    if (!arguments.has("seconds")) {
        const int64_t length = inputs.longest.value_or(
            parseTimeSample("seconds", arguments.text("seconds"), sampleRate));
        if (length > mostSamples) {
            throw UsageError("the longest --input file makes a WAV file of more than 4 GB");
        }
        return planOfLength(arguments, description, basics, std::max<int64_t>(length, 1));
    }
    const std::string text = arguments.text("seconds");
    const std::optional<double> beat = parseBeatTime("seconds", text);
    if (!beat) {
        return planOfLength(arguments, description, basics,
                            checkedLength(text, sampleRate, mostSamples, channels, format));
    }
    // A length in beats ends where the transport reaches the beat: the plan is tried over
    // ever longer renders, up to the most the WAV format holds, until it does. A shorter try
    // may refuse a time past its own end; the longest says what is wrong.
    if (!(*beat > 0.0)) {
        throw UsageError(quoted("seconds", text) + " must be above 0");
    }
    for (auto trial = static_cast<int64_t>(60.0 * sampleRate);; trial *= 2) {
        trial = std::min(trial, mostSamples);
        std::optional<RenderPlan> tried;
        try {
            tried = planOfLength(arguments, description, basics, trial);
        } catch (const UsageError&) {
            if (trial == mostSamples) {
                throw;
            }
            continue;
        }
        const double beats[] = {*beat};
        const host::BeatSamples found = host::findBeatSamples(tried->script, {}, beats);
        if (found.beats[0]) {
            return planOfLength(arguments, description, basics,
                                std::max<int64_t>(*found.beats[0], 1));
        }
        if (trial == mostSamples) {
            throw UsageError(quoted("seconds", text) + ": " + found.neverReached(*beat) +
                             ", the longest render a WAV file holds");
        }
    }
}

std::vector<host::DivideChange> divideChanges(const RenderPlan& plan) {
    std::vector<host::DivideChange> changes;
    if (plan.choicePin) {
        for (const host::PinEvent& event : plan.script.pinEvents) {
            if (event.pin == plan.choicePin->index) {
                changes.push_back({event.at, event.value});
            }
        }
    }
    // In time order as the host sends them: events of one sample keep the script's order.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const auto& a, const auto& b) { return a.at < b.at; });
    return changes;
}

std::vector<Moment> runMoments(const RenderPlan& plan, const host::RenderTake& take) {
    std::vector<Moment> moments;
    for (const host::AppliedChange& applied : take.transport) {
        if (applied.appliedAt) {
            moments.push_back({*applied.appliedAt, changeLabel(applied.change)});
        }
    }
    for (const host::PinEvent& event : take.pinEvents) {
        if (event.at <= 0) {
            continue;
        }
        for (const PinEventLabel& label : plan.eventLabels) {
            if (label.event.at == event.at && label.event.pin == event.pin &&
                label.event.value == event.value) {
                moments.push_back({event.at, label.label});
                break;
            }
        }
    }
    std::stable_sort(moments.begin(), moments.end(),
                     [](const Moment& a, const Moment& b) { return a.at < b.at; });
    std::vector<Moment> merged;
    for (const Moment& moment : moments) {
        if (!merged.empty() && merged.back().at == moment.at) {
            merged.back().label += ", " + moment.label;
        } else {
            merged.push_back(moment);
        }
    }
    return merged;
}

std::string shortNumber(double value) {
    char text[32];
    static_cast<void>(std::snprintf(text, sizeof text, "%.6g", value));
    return text;
}

}  // namespace kx::tool
