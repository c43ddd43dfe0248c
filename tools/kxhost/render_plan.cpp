#include "tools/kxhost/render_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/host_error.h"
#include "tools/kxhost/typed_values.h"

namespace kx::tool {
namespace {

using Change = host::Transport::Change;

// The outputs are kept whole in memory: about six minutes at 44100 samples per second.
constexpr int64_t MostSamples = int64_t{1} << 24;
constexpr int64_t MostBlockSize = 65536;
constexpr double DefaultStartSeconds = 1.0;

std::optional<ChoicePin> findChoicePin(const host::PluginDescription& description) {
    for (const host::PinDescription& pin : description.pins) {
        if (pin.direction == PinDirection::Input && pin.datatype == PinDatatype::Enumeration) {
            ChoicePin choicePin{pin.index, pin.name, pin.defaultValue.value_or(""), {}};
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
        throw UsageError("--" + std::string(option) + ": '" + std::string(text) +
                         "' is not a choice of " + pin->name + " (" + choiceList(*pin) + ")");
    }
    return *choice;
}

class TimeReader {
public:
    TimeReader(double sampleRate, int64_t length) : sampleRate_(sampleRate), length_(length) {}

    // A time within the render, as a sample.
    int64_t sampleAt(std::string_view option, std::string_view text) const {
        const int64_t sample = parseTimeSample(option, text, sampleRate_);
        if (sample > 0 && sample >= length_) {
            throw UsageError("--" + std::string(option) + ": '" + std::string(text) +
                             "' is not before the end of the render");
        }
        return sample;
    }

    // The end of a stretch: any time after its start, the render's end at the latest.
    int64_t endAt(std::string_view option, std::string_view text) const {
        return std::min(parseTimeSample(option, text, sampleRate_), length_);
    }

private:
    double sampleRate_;
    int64_t length_;
};

void readBlockSizes(const ParsedArguments& arguments, host::RenderScript& script) {
    const std::string text = arguments.value("block-size").value_or("64");
    if (text.find(':') == std::string::npos) {
        script.minBlockSize =
            static_cast<int32_t>(parseWhole("block-size", text, 1, MostBlockSize));
        script.maxBlockSize = script.minBlockSize;
    } else {
        const auto [low, high] = splitPair("block-size", text, "N or MIN:MAX");
        script.minBlockSize = static_cast<int32_t>(parseWhole("block-size", low, 1, MostBlockSize));
        script.maxBlockSize =
            static_cast<int32_t>(parseWhole("block-size", high, 1, MostBlockSize));
        if (script.maxBlockSize < script.minBlockSize) {
            throw UsageError("--block-size: '" + text + "' has its largest size first");
        }
    }
    script.seed = static_cast<uint32_t>(
        parseWhole("seed", arguments.value("seed").value_or("1"), 0, UINT32_MAX));
}

void readTransport(const ParsedArguments& arguments, const TimeReader& time,
                   host::RenderScript& script) {
    auto schedule = [&script](int64_t at, Change change, double value = 0.0) {
        script.transport.push_back({static_cast<uint64_t>(at), change, value});
    };
    for (const std::string& text : arguments.values("start-at")) {
        schedule(time.sampleAt("start-at", text), Change::Start);
    }
    // Unless told otherwise the transport starts a second in, so that a render shows the
    // plug-in free running and then following the host's beat.
    const auto defaultStart = static_cast<int64_t>(
        std::llround(DefaultStartSeconds * static_cast<double>(script.sampleRate)));
    if (!arguments.has("start-at") && !arguments.has("stopped") && defaultStart < script.length) {
        schedule(defaultStart, Change::Start);
    }
    for (const std::string& text : arguments.values("stop-at")) {
        schedule(time.sampleAt("stop-at", text), Change::Stop);
    }
    for (const std::string& text : arguments.values("jump-at")) {
        const auto [at, beat] = splitPair("jump-at", text, "TIME:BEAT");
        schedule(time.sampleAt("jump-at", at), Change::Jump, parseNumber("jump-at", beat));
    }
    for (const std::string& text : arguments.values("tempo-at")) {
        const auto [at, tempo] = splitPair("tempo-at", text, "TIME:BPM");
        schedule(time.sampleAt("tempo-at", at), Change::Tempo, parsePositive("tempo-at", tempo));
    }
    std::vector<std::pair<int64_t, int64_t>> silent;
    for (const std::string& text : arguments.values("no-time-info")) {
        const auto [from, to] = splitRange("no-time-info", text);
        const int64_t first = time.sampleAt("no-time-info", from);
        const int64_t end = time.endAt("no-time-info", to);
        if (end <= first) {
            throw UsageError("--no-time-info: '" + text + "' ends before it starts");
        }
        silent.emplace_back(first, end);
    }
    // Stretches that overlap or touch are one: the end of the first must not bring the time
    // information back while the second still runs.
    std::sort(silent.begin(), silent.end());
    for (std::size_t i = 0; i < silent.size();) {
        auto [first, end] = silent[i];
        for (++i; i < silent.size() && silent[i].first <= end; ++i) {
            end = std::max(end, silent[i].second);
        }
        schedule(first, Change::AnswerNull);
        schedule(end, Change::AnswerRecords);
    }
}

void readChoices(const ParsedArguments& arguments, const host::PluginDescription& description,
                 const TimeReader& time, RenderPlan& plan) {
    plan.choicePin = findChoicePin(description);
    const std::optional<std::string> initial = arguments.value("divide");
    if (initial) {
        const host::PinChoice choice = choiceFor(plan.choicePin, "divide", *initial);
        plan.script.pinEvents.push_back({0, plan.choicePin->index, choice.number});
    } else if (plan.choicePin) {
        // The host delivers the pin's default before the first sample.
        const std::optional<host::PinChoice> choice =
            host::findChoice(plan.choicePin->choices, plan.choicePin->defaultValue);
        if (choice) {
            plan.script.pinEvents.push_back({0, plan.choicePin->index, choice->number});
        }
    }
    for (const std::string& text : arguments.values("divide-at")) {
        const auto [at, value] = splitPair("divide-at", text, "TIME:N");
        const host::PinChoice choice = choiceFor(plan.choicePin, "divide-at", value);
        plan.script.pinEvents.push_back(
            {time.sampleAt("divide-at", at), plan.choicePin->index, choice.number});
    }
}

std::string choiceText(const std::optional<ChoicePin>& pin, int32_t number) {
    if (pin) {
        for (const host::PinChoice& choice : pin->choices) {
            if (choice.number == number) {
                return choice.text;
            }
        }
    }
    return std::to_string(number);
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

}  // namespace

const std::vector<OptionRule>& renderOptions() {
    static const std::vector<OptionRule> options = {
        {"sample-rate", true, false, 'r'},
        {"block-size", true, false, 'b'},
        {"seed"},
        {"seconds"},
        {"tempo"},
        {"divide"},
        {"start-at", true, true},
        {"stop-at", true, true},
        {"jump-at", true, true},
        {"tempo-at", true, true},
        {"divide-at", true, true},
        {"no-time-info", true, true},
        {"out", true, false, 'o'},
        {"stopped", false},
        {"no-picture", false},
        {"json", false},
        {"quiet", false, false, 'q'},
        {"verbose", false, false, 'v'},
    };
    return options;
}

RenderPlan planRender(const ParsedArguments& arguments,
                      const host::PluginDescription& description) {
    RenderPlan plan;
    host::RenderScript& script = plan.script;
    script.sampleRate = static_cast<float>(
        parseSampleRate("sample-rate", arguments.value("sample-rate").value_or("44100")));
    // A length, not a time: "-3" is too short rather than before the start.
    const std::string lengthText = arguments.value("seconds").value_or("10");
    script.length =
        lengthText.starts_with('-')
            ? 0
            : parseTimeSample("seconds", lengthText, static_cast<double>(script.sampleRate));
    if (script.length == 0) {
        throw UsageError("--seconds: '" + lengthText + "' must be above 0");
    }
    if (script.length > MostSamples || script.length < 1) {
        throw UsageError("--seconds: '" + arguments.value("seconds").value_or("10") +
                         "' gives a render of " + std::to_string(script.length) +
                         " samples; kxhost renders 1 to " + std::to_string(MostSamples));
    }
    readBlockSizes(arguments, script);
    script.tempo = parsePositive("tempo", arguments.value("tempo").value_or("120"));

    const TimeReader time(static_cast<double>(script.sampleRate), script.length);
    readTransport(arguments, time, script);
    readChoices(arguments, description, time, plan);
    plan.outDir = arguments.value("out").value_or("kxhost-render");
    plan.picture = !arguments.has("no-picture");
    return plan;
}

std::vector<host::DivideChange> divideChanges(const RenderPlan& plan,
                                              const host::RenderTake& take) {
    std::vector<host::DivideChange> changes;
    if (plan.choicePin) {
        for (const host::PinEvent& event : take.pinEvents) {
            if (event.pin == plan.choicePin->index) {
                changes.push_back({event.at, event.value});
            }
        }
    }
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
        if (event.at > 0 && plan.choicePin && event.pin == plan.choicePin->index) {
            moments.push_back(
                {event.at, plan.choicePin->name + " " + choiceText(plan.choicePin, event.value)});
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
