#include "tools/kxhost/render_json.h"

#include <algorithm>

#include "tools/kxhost/info_report.h"

namespace kx::tool {
namespace {

using nlohmann::ordered_json;

const char* stateName(StretchState state) {
    switch (state) {
    case StretchState::Locked:
        return "locked";
    case StretchState::NotLocked:
        return "not-locked";
    case StretchState::TransportStopped:
        return "transport-stopped";
    case StretchState::NoCorrections:
        return "no-corrections";
    case StretchState::NoTimeInformation:
        return "no-time-information";
    }
    return "";
}

template <typename T>
ordered_json orNull(const std::optional<T>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json stretchAsJson(const RenderReport& report, const host::LockStretch& stretch) {
    const auto rate = static_cast<double>(report.plan.script.sampleRate);
    ordered_json entry;
    entry["from"] = stretch.from;
    entry["fromSeconds"] = static_cast<double>(stretch.from) / rate;
    entry["to"] = stretch.to;
    entry["what"] = stretchLabel(report, stretch);
    entry["corrections"] = stretch.corrections;
    entry["state"] = stateName(stretchState(report, stretch));
    entry["lockedAt"] = orNull(stretch.lockedAt);
    entry["lockedAtSeconds"] =
        stretch.lockedAt ? ordered_json(static_cast<double>(*stretch.lockedAt) / rate) : nullptr;
    entry["lockSeconds"] =
        stretch.lockedAt
            ? ordered_json(static_cast<double>(*stretch.lockedAt - stretch.from) / rate)
            : nullptr;
    entry["largestDistanceSamples"] =
        stretch.lockedAt ? ordered_json(stretch.largestDistance) : nullptr;
    entry["lastDistanceSamples"] = stretch.corrections > 0 ? orNull(stretch.lastDistance) : nullptr;
    return entry;
}

}  // namespace

ordered_json renderAsJson(const RenderReport& report, const std::vector<WrittenFile>& files) {
    const host::RenderScript& script = report.plan.script;
    ordered_json json;
    json["schemaVersion"] = JsonSchemaVersion;
    json["command"] = "render";
    json["path"] = report.description.path;
    json["name"] = report.description.name ? ordered_json(*report.description.name) : nullptr;
    json["sampleRate"] = static_cast<int64_t>(script.sampleRate);
    json["sampleFormat"] = sampleFormatName(report.plan.format);
    json["samples"] = script.length;
    json["seconds"] = static_cast<double>(script.length) / static_cast<double>(script.sampleRate);
    json["blockSize"] = {{"min", script.minBlockSize}, {"max", script.maxBlockSize}};
    json["seed"] = script.seed;
    json["tempo"] = script.tempo;
    json["transportStarted"] = transportStarted(report);
    json["outputs"] = ordered_json::array();
    for (const OutputStats& output : report.outputs) {
        json["outputs"].push_back(
            {{"pin", output.pin},
             {"name", output.name},
             {"peak", output.peak},
             {"rms", output.rms()},
             {"pulseTrain", report.pulse != nullptr && report.pulse->name == output.name}});
    }
    // The edge analysis is that of the pulse train; null without one.
    const PulseTrain* pulse = report.pulse;
    json["output"] = pulse != nullptr ? ordered_json(pulse->name) : nullptr;
    json["edges"] = pulse != nullptr ? ordered_json(pulse->edges) : nullptr;
    json["corrections"] = pulse != nullptr ? ordered_json(pulse->corrections) : nullptr;
    json["stretches"] = ordered_json::array();
    for (const host::LockStretch& stretch : report.stretches) {
        json["stretches"].push_back(stretchAsJson(report, stretch));
    }
    json["announcementCount"] = report.take.announcementCount;
    json["announcements"] = ordered_json::array();
    for (const host::HostCall& call : report.take.announcements) {
        json["announcements"].push_back({{"time", static_cast<uint32_t>(call.p)},
                                         {"pin", call.a},
                                         {"pinName", orNull(pinName(report, call.a))},
                                         {"state", call.b}});
    }
    json["files"] = ordered_json::array();
    for (const WrittenFile& file : files) {
        json["files"].push_back({{"kind", file.kind},
                                 {"path", file.path},
                                 {"channels", file.channels},
                                 {"edges", orNull(file.edges)}});
    }
    return json;
}

}  // namespace kx::tool
