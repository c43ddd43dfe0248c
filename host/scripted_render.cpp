#include "host/scripted_render.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "host/host_error.h"
#include "single_part/opcodes.h"

namespace kx::host {
namespace {

void checkScript(const RenderScript& script) {
    if (!(script.sampleRate > 0.0f) || !std::isfinite(script.sampleRate)) {
        throw HostError("the sample rate must be a positive number");
    }
    if (script.minBlockSize < 1 || script.maxBlockSize < script.minBlockSize) {
        throw HostError("block sizes must be at least 1, the smallest first");
    }
    if (script.length < 0) {
        throw HostError("the length must not be negative");
    }
}

std::vector<RenderedOutput> audioOutputs(const SinglePartInstance& instance,
                                         const std::string& path) {
    std::vector<RenderedOutput> outputs;
    for (std::size_t index = 0; index < instance.pins().size(); ++index) {
        const PinDescriptor& pin = instance.pins()[index];
        if (pin.direction == PinDirection::Output && pin.datatype == PinDatatype::Audio &&
            pin.variable != nullptr) {
            outputs.push_back(
                {static_cast<int32_t>(index), pin.name != nullptr ? pin.name : "", {}});
        }
    }
    if (outputs.empty()) {
        throw HostError(path + ": has no audio output to render");
    }
    return outputs;
}

// Draws block sizes; a fixed size when the bounds are equal.
class BlockSizes {
public:
    explicit BlockSizes(const RenderScript& script)
        : min_(script.minBlockSize), max_(script.maxBlockSize), random_(script.seed) {}

    int32_t next() {
        if (min_ == max_) {
            return min_;
        }
        const auto span = static_cast<uint32_t>(max_ - min_) + 1U;
        return min_ + static_cast<int32_t>(static_cast<uint32_t>(random_()) % span);
    }

private:
    int32_t min_;
    int32_t max_;
    std::mt19937 random_;
};

std::optional<int64_t> appliedAt(const BeatTrack& beats, uint64_t at) {
    for (const BlockTiming& block : beats.blocks()) {
        if (block.firstSample >= 0 && static_cast<uint64_t>(block.firstSample) >= at) {
            return block.firstSample;
        }
    }
    return std::nullopt;
}

}  // namespace

RenderTake renderScript(const SinglePartPlugin& plugin, const RenderScript& script,
                        const RenderProgress& progress) {
    checkScript(script);
    SinglePartInstance instance(plugin);
    instance.setSampleRate(script.sampleRate);
    instance.setBlockSize(script.maxBlockSize);
    instance.open();

    RenderTake take;
    take.outputs = audioOutputs(instance, plugin.path());
    for (RenderedOutput& output : take.outputs) {
        output.samples.reserve(static_cast<std::size_t>(script.length));
    }

    Transport& transport = instance.transport();
    transport.setTempo(script.tempo);
    std::vector<Transport::ScheduledChange> changes = script.transport;
    std::stable_sort(changes.begin(), changes.end(),
                     [](const auto& a, const auto& b) { return a.at < b.at; });
    for (const Transport::ScheduledChange& change : changes) {
        transport.schedule(change);
    }
    std::vector<PinEvent> events = script.pinEvents;
    std::stable_sort(events.begin(), events.end(),
                     [](const PinEvent& a, const PinEvent& b) { return a.at < b.at; });
    std::erase_if(events,
                  [&](const PinEvent& event) { return event.at < 0 || event.at >= script.length; });

    BlockSizes sizes(script);
    auto nextEvent = events.begin();
    int64_t done = 0;
    while (done < script.length) {
        const int32_t count =
            static_cast<int32_t>(std::min<int64_t>(sizes.next(), script.length - done));
        take.callStarts.push_back(done);
        for (; nextEvent != events.end() && nextEvent->at < done + count; ++nextEvent) {
            instance.setPin(nextEvent->pin, nextEvent->value, static_cast<uint32_t>(nextEvent->at));
            if (nextEvent->at > done && nextEvent->at != take.callStarts.back()) {
                take.callStarts.push_back(nextEvent->at);
            }
        }
        instance.process(count);
        // Changes apply only between blocks: the transport as it stands now is the block's.
        take.beats.append({done, count, transport.beatAt(static_cast<uint64_t>(done)),
                           transport.playing() ? transport.beatsPerSample() : 0.0,
                           transport.playing(), !transport.answersNull()});
        for (RenderedOutput& output : take.outputs) {
            const auto samples = instance.output(output.pin);
            output.samples.insert(output.samples.end(), samples.begin(), samples.end());
        }
        done += count;
        if (progress) {
            progress(done, script.length);
        }
    }

    for (const Transport::ScheduledChange& change : changes) {
        take.transport.push_back({change, appliedAt(take.beats, change.at)});
    }
    take.pinEvents = std::move(events);
    take.announcements = instance.log().withOpcode(ModuleService::OutputChanged);
    return take;
}

}  // namespace kx::host
