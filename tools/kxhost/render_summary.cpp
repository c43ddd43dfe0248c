#include "tools/kxhost/render_summary.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "single_part/interface_codes.h"
#include "tools/kxhost/text_table.h"

namespace kx::tool {
namespace {

std::string fixed(double value, int decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

std::string lockText(const RenderReport& report, const host::LockStretch& stretch) {
    const float rate = report.plan.script.sampleRate;
    switch (stretchState(report, stretch)) {
    case StretchState::NoTimeInformation:
        return "no corrections: no time information";
    case StretchState::NoCorrections:
        return "no corrections";
    case StretchState::TransportStopped:
        return "transport stopped";
    case StretchState::NotLocked:
        return "not locked by " + secondsText(stretch.to, rate);
    case StretchState::Locked:
        break;
    }
    return "at " + secondsText(*stretch.lockedAt, rate) + ", " +
           fixed(static_cast<double>(*stretch.lockedAt - stretch.from) / static_cast<double>(rate),
                 3) +
           " s after";
}

std::string stateText(int32_t state) {
    switch (state) {
    case PinState::ChangedOnce:
        return "1 (changed)";
    case PinState::Changing:
        return "2 (changing all the time)";
    default:
        return std::to_string(state);
    }
}

}  // namespace

std::string blocksText(const host::RenderScript& script) {
    if (script.minBlockSize == script.maxBlockSize) {
        return "blocks of " + std::to_string(script.minBlockSize);
    }
    return "blocks of " + std::to_string(script.minBlockSize) + " to " +
           std::to_string(script.maxBlockSize) + " (seed " + std::to_string(script.seed) + ")";
}

std::string stretchLabel(const RenderReport& report, const host::LockStretch& stretch) {
    std::string label = stretch.from == 0 ? "render start" : "";
    for (const Moment& moment : report.moments) {
        if (moment.at == stretch.from) {
            label += (label.empty() ? "" : ", ") + moment.label;
        }
    }
    return label;
}

StretchState stretchState(const RenderReport& report, const host::LockStretch& stretch) {
    if (stretch.corrections == 0) {
        const host::BlockTiming* block = report.take.beats.blockAt(stretch.from);
        if (block != nullptr && !block->answered) {
            return StretchState::NoTimeInformation;
        }
        return block != nullptr && block->playing ? StretchState::NoCorrections
                                                  : StretchState::TransportStopped;
    }
    return stretch.lockedAt ? StretchState::Locked : StretchState::NotLocked;
}

std::optional<std::string> pinName(const RenderReport& report, int32_t pin) {
    for (const host::PinDescription& described : report.description.pins) {
        if (described.index == pin) {
            return described.name;
        }
    }
    return std::nullopt;
}

bool transportStarted(const RenderReport& report) {
    return std::any_of(report.take.transport.begin(), report.take.transport.end(),
                       [](const host::AppliedChange& applied) {
                           return applied.appliedAt &&
                                  applied.change.change == host::Transport::Change::Start;
                       });
}

std::string secondsText(int64_t sample, float sampleRate) {
    return fixed(static_cast<double>(sample) / static_cast<double>(sampleRate), 3) + " s";
}

std::string renderSummary(const RenderReport& report) {
    const host::RenderScript& script = report.plan.script;
    std::string text = report.description.name.value_or("plug-in") + " (" +
                       report.description.path +
                       "): " + secondsText(script.length, script.sampleRate) + " at " +
                       std::to_string(static_cast<int64_t>(script.sampleRate)) + " Hz, " +
                       std::to_string(script.length) + " samples in " + blocksText(script) +
                       ", tempo " + shortNumber(script.tempo) + "\n";

    if (!transportStarted(report)) {
        text += "the transport never started (--start-at T starts it)\n";
    }

    std::vector<std::vector<std::string>> levels = {{"output", "peak", "RMS"}};
    for (const OutputStats& output : report.outputs) {
        levels.push_back({output.name, shortNumber(static_cast<double>(output.peak)),
                          shortNumber(output.rms())});
    }
    text += formatTable(levels, "");

    if (report.pulse == nullptr) {
        text += "no output is a pulse train (two levels, changing at least " +
                std::to_string(LeastPulseEdges) + " times): no edge or lock analysis\n";
    } else {
        text += report.pulse->name + ": " + std::to_string(report.pulse->edges) + " edges, " +
                std::to_string(report.pulse->corrections) + " of them corrections\n";

        std::vector<std::vector<std::string>> rows = {{"from", "what", "corrections",
                                                       "locked (error below 0.001 beat)",
                                                       "largest distance after lock", "last edge"}};
        for (const host::LockStretch& stretch : report.stretches) {
            rows.push_back({secondsText(stretch.from, script.sampleRate),
                            stretchLabel(report, stretch), std::to_string(stretch.corrections),
                            lockText(report, stretch),
                            stretch.lockedAt ? fixed(stretch.largestDistance, 2) + " samples" : "-",
                            stretch.lastDistance && stretch.corrections > 0
                                ? fixed(*stretch.lastDistance, 2) + " samples"
                                : "-"});
        }
        text += formatTable(rows);
    }

    text += "announcements (host service 0), " + std::to_string(report.take.announcementCount) +
            (report.take.announcementCount > report.take.announcements.size()
                 ? ", the first " + std::to_string(report.take.announcements.size())
                 : std::string()) +
            ":\n";
    std::vector<std::vector<std::string>> calls;
    for (const host::HostCall& call : report.take.announcements) {
        calls.push_back(
            {"time " + std::to_string(static_cast<uint32_t>(call.p)),
             "pin " + std::to_string(call.a) + " " + pinName(report, call.a).value_or("?"),
             "state " + stateText(call.b)});
    }
    text += formatTable(calls);
    return text;
}

}  // namespace kx::tool
