#include "host/measure/scripted_render.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/measure/block_sizes.h"
#include "host/probe/block_checker.h"
#include "host/run/host_error.h"
#include "single_part/interface_codes.h"

namespace kx::host {
namespace {

// The audio pins of one direction that the module gave a buffer member: index and name.
template <class Pin>
std::vector<Pin> audioPins(const SinglePartInstance& instance, PinDirection direction) {
    std::vector<Pin> pins;
    for (std::size_t index = 0; index < instance.pins().size(); ++index) {
        const PinDescriptor& pin = instance.pins()[index];
        if (pin.direction == direction && pin.datatype == PinDatatype::Audio &&
            pin.variable != nullptr) {
            Pin found{};
            found.pin = static_cast<int32_t>(index);
            found.name = pin.name != nullptr ? pin.name : "";
            pins.push_back(std::move(found));
        }
    }
    return pins;
}

std::vector<RenderedOutput> audioOutputs(const SinglePartInstance& instance,
                                         const std::string& path) {
    std::vector<RenderedOutput> outputs = audioPins<RenderedOutput>(instance, PinDirection::Output);
    if (outputs.empty()) {
        throw HostError(path + ": has no audio output to render");
    }
    return outputs;
}

}  // namespace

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

std::vector<Transport::ScheduledChange> scheduleScript(Transport& transport,
                                                       const RenderScript& script) {
    transport.setTempo(script.tempo);
    std::vector<Transport::ScheduledChange> changes = script.transport;
    std::stable_sort(changes.begin(), changes.end(),
                     [](const auto& a, const auto& b) { return a.at < b.at; });
    for (const Transport::ScheduledChange& change : changes) {
        transport.schedule(change);
    }
    return changes;
}

RenderTake streamScript(const SinglePartPlugin& plugin, const RenderScript& script,
                        const RenderSink& sink, const RenderProgress& progress,
                        const RenderFeed& feed, const RenderStop& stop) {
    checkScript(script);
    SinglePartInstance instance(plugin);
    // Outputs hold the marked NaN before each block, so that a sample left unwritten shows.
    const BlockChecker marked(instance);
    instance.setSampleRate(script.sampleRate);
    instance.setBlockSize(script.maxBlockSize);
    instance.open();

    RenderTake take;
    take.outputs = audioOutputs(instance, plugin.path());
    take.inputs = audioPins<RenderedInput>(instance, PinDirection::Input);
    int64_t done = 0;
    if (feed) {
        instance.setInputFeed(
            [&feed, &done](int32_t pin, std::span<float> samples) { feed(pin, done, samples); });
    }

    Transport& transport = instance.transport();
    for (const Transport::ScheduledChange& change : scheduleScript(transport, script)) {
        take.transport.push_back({change, std::nullopt});
    }
    std::vector<PinEvent> events = script.pinEvents;
    std::stable_sort(events.begin(), events.end(),
                     [](const PinEvent& a, const PinEvent& b) { return a.at < b.at; });
    std::erase_if(events,
                  [&](const PinEvent& event) { return event.at < 0 || event.at >= script.length; });

    BlockSizes sizes(script);
    auto nextEvent = events.begin();
    auto nextChange = take.transport.begin();
    std::vector<int64_t> callStarts;
    std::vector<std::span<const float>> blockOutputs(take.outputs.size());
    while (done < script.length && !(stop && stop())) {
        const int32_t count =
            static_cast<int32_t>(std::min<int64_t>(sizes.next(), script.length - done));
        // The transport applies every change due by the block's start, before the block.
        for (; nextChange != take.transport.end() &&
               nextChange->change.at <= static_cast<uint64_t>(done);
             ++nextChange) {
            nextChange->appliedAt = done;
        }
        callStarts.assign(1, done);
        for (; nextEvent != events.end() && nextEvent->at < done + count; ++nextEvent) {
            instance.setPin(nextEvent->pin, nextEvent->value, static_cast<uint32_t>(nextEvent->at));
            if (nextEvent->at > done && nextEvent->at != callStarts.back()) {
                callStarts.push_back(nextEvent->at);
            }
        }
        instance.process(0, count);
        // Changes apply only between blocks: the transport as it stands now is the block's.
        take.beats.append({done, count, transport.beatAt(static_cast<uint64_t>(done)),
                           transport.playing() ? transport.beatsPerSample() : 0.0,
                           transport.playing(), !transport.answersNull()});
        for (std::size_t i = 0; i < take.outputs.size(); ++i) {
            blockOutputs[i] = instance.output(take.outputs[i].pin);
        }
        // The log would grow with every block: only the announcements are taken from it.
        for (const HostCall& call : instance.log().calls()) {
            if (call.opcode == ModuleService::OutputChanged) {
                if (take.announcements.size() < MostAnnouncements) {
                    take.announcements.push_back(call);
                }
                ++take.announcementCount;
            }
        }
        instance.log().clear();
        if (sink) {
            sink(RenderedBlock{done, count, blockOutputs, callStarts}, take);
        }
        done += count;
        if (progress) {
            progress(done, script.length);
        }
    }
    // A run stopped early sent only the events before its end.
    std::erase_if(events, [done](const PinEvent& event) { return event.at >= done; });
    take.pinEvents = std::move(events);
    return take;
}

RenderTake renderScript(const SinglePartPlugin& plugin, const RenderScript& script,
                        const RenderProgress& progress) {
    std::vector<std::vector<float>> samples;
    std::vector<int64_t> callStarts;
    RenderTake take = streamScript(
        plugin, script,
        [&samples, &callStarts](const RenderedBlock& block, const RenderTake&) {
            samples.resize(block.outputs.size());
            for (std::size_t i = 0; i < block.outputs.size(); ++i) {
                samples[i].insert(samples[i].end(), block.outputs[i].begin(),
                                  block.outputs[i].end());
            }
            callStarts.insert(callStarts.end(), block.callStarts.begin(), block.callStarts.end());
        },
        progress);
    for (std::size_t i = 0; i < take.outputs.size() && i < samples.size(); ++i) {
        take.outputs[i].samples = std::move(samples[i]);
    }
    take.callStarts = std::move(callStarts);
    return take;
}

}  // namespace kx::host
