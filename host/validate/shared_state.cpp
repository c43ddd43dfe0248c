#include "host/validate/shared_state.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "host/validate/event_kinds.h"
#include "host/validate/single_part_rig.h"
#include "host/validate/split_pair.h"
#include "split/interface_codes.h"

namespace kx::host::validate {
namespace {

constexpr int Instances = 3;
constexpr int Blocks = 16;
constexpr int32_t BlockSizes[] = {32, 64, 100, 256};

// One thing an instance did, as two runs must agree on it.
struct Observation {
    enum Kind { Sample, HostCall, PinValue, PostedEvent } kind;
    int32_t block;
    int32_t which;  // the pin, or the service's opcode
    int32_t field;  // the sample, or the call's field
    uint32_t word;

    bool operator==(const Observation&) const = default;
};
using Trace = std::vector<Observation>;

// What one block gives one instance: new pin values, pin updates, a transport change.
struct BlockPlan {
    std::vector<std::pair<int32_t, int32_t>> settings;  // pin, value
    std::vector<std::pair<int32_t, int32_t>> updates;   // processing pin, stream state
    int transport = 0;                                  // 1 start, 2 stop, 3 new tempo
    double tempo = 120.0;
    int32_t count = 64;
};
using Plan = std::vector<BlockPlan>;

const char* const CallFields[] = {"a", "b", "f", "p"};
const char* const EventFields[] = {"time", "type", "a", "b", "target"};

std::string describeObservation(const Observation& seen) {
    switch (seen.kind) {
    case Observation::Sample:
        return "sample " + std::to_string(seen.field) + " of pin " + std::to_string(seen.which) +
               " was " + describeFloat(std::bit_cast<float>(seen.word));
    case Observation::HostCall:
        return "service " + std::to_string(seen.which) + " had " + CallFields[seen.field] + " " +
               (seen.field == 2 ? describeFloat(std::bit_cast<float>(seen.word))
                                : std::to_string(static_cast<int32_t>(seen.word)));
    case Observation::PinValue:
        return "pin " + std::to_string(seen.which) + " held " +
               std::to_string(static_cast<int32_t>(seen.word));
    case Observation::PostedEvent:
        return "a posted event's " + std::string(EventFields[seen.field]) + " was " +
               std::to_string(static_cast<int32_t>(seen.word));
    }
    return "";
}

void keepCalls(Trace& trace, int32_t block, const CallLog& log, std::size_t& seen,
               bool sideKeepsTimeInP) {
    const std::vector<HostCall>& calls = log.calls();
    for (; seen < calls.size(); ++seen) {
        const HostCall& call = calls[seen];
        const auto add = [&](int32_t field, uint32_t word) {
            trace.push_back({Observation::HostCall, block, call.opcode, field, word});
        };
        add(0, static_cast<uint32_t>(call.a));
        add(1, static_cast<uint32_t>(call.b));
        add(2, std::bit_cast<uint32_t>(call.f));
        // Only a time is compared: other pointers name memory of each run's own.
        if (sideKeepsTimeInP && call.opcode == ProcessService::OutputChanged) {
            add(3, static_cast<uint32_t>(call.p));
        }
    }
}

void keepSamples(Trace& trace, int32_t block, int32_t pin, std::span<const float> samples) {
    for (std::size_t sample = 0; sample < samples.size(); ++sample) {
        trace.push_back({Observation::Sample, block, pin, static_cast<int32_t>(sample),
                         std::bit_cast<uint32_t>(samples[sample])});
    }
}

// Compares each instance's trace beside the others with its trace alone; fails at the first
// difference.
void compare(Session& session, const std::vector<Trace>& alone, const std::vector<Trace>& beside,
             const std::string& what) {
    for (int instance = 0; instance < Instances; ++instance) {
        const Trace& one = alone[static_cast<std::size_t>(instance)];
        const Trace& other = beside[static_cast<std::size_t>(instance)];
        const auto [first, second] =
            std::mismatch(one.begin(), one.end(), other.begin(), other.end());
        if (first == one.end() && second == other.end()) {
            continue;
        }
        std::string difference;
        if (first == one.end()) {
            difference = "beside the others it went on: " + describeObservation(*second);
        } else if (second == other.end()) {
            difference = "beside the others it stopped before: " + describeObservation(*first);
        } else {
            difference = "at block " + std::to_string(second->block + 1) + ", beside the others " +
                         describeObservation(*second) + "; alone " + describeObservation(*first);
        }
        std::string message = what + " " + std::to_string(instance + 1) + " of " +
                              std::to_string(Instances) +
                              ", driven in turn with the others, differs from the same instance "
                              "driven alone with the same inputs: ";
        message += difference;
        message += "; the instances share state";
        session.fail(message);
        return;
    }
}

int32_t blockSize(Session& session) {
    return BlockSizes[session.uniform(0, static_cast<int64_t>(std::size(BlockSizes)) - 1)];
}

// Single-part: an instance under the rig, its trace and how far its log was read.
struct SingleRun {
    std::unique_ptr<SinglePartRig> rig;
    Trace trace;
    std::size_t logSeen = 0;
};

Plan planFor(Session& session, const SinglePartRig& rig) {
    Plan plan(Blocks);
    for (BlockPlan& block : plan) {
        block.count = blockSize(session);
        block.transport = static_cast<int>(session.uniform(0, 5));
        block.tempo = static_cast<double>(session.uniform(40, 240));
        if (!rig.inputs().empty()) {
            for (int64_t setting = session.uniform(0, 2); setting > 0; --setting) {
                const int32_t pin = rig.inputs()[static_cast<std::size_t>(
                    session.uniform(0, static_cast<int64_t>(rig.inputs().size()) - 1))];
                const auto values =
                    valuesInUse(rig.pins()[static_cast<std::size_t>(pin)], rig.choicesOf(pin));
                block.settings.emplace_back(pin, values[static_cast<std::size_t>(session.uniform(
                                                     0, static_cast<int64_t>(values.size()) - 1))]);
            }
        }
    }
    return plan;
}

void start(SingleRun& run, Session& session, const std::string& path, uint64_t inputSeed) {
    run.rig = std::make_unique<SinglePartRig>(session, path);
    run.rig->make();
    // Alone and beside the others, an instance's inputs carry the same samples.
    run.rig->feedFrom(inputSeed, NormalSignals);
    run.rig->open();
    run.rig->sendDefaults();
}

void runBlock(SingleRun& run, const BlockPlan& block, int32_t index) {
    SinglePartRig& rig = *run.rig;
    Transport& transport = rig.instance().transport();
    if (block.transport == 1) {
        transport.start();
    } else if (block.transport == 2) {
        transport.stop();
    } else if (block.transport == 3) {
        transport.setTempo(block.tempo);
    }
    for (const auto& [pin, value] : block.settings) {
        rig.sendEvent(ModuleEvent{rig.instance().sampleClock(), 0, 1, value, pin, nullptr});
    }
    rig.process(0, block.count);
    for (std::size_t pin = 0; pin < rig.pins().size(); ++pin) {
        const PinDescriptor& descriptor = rig.pins()[pin];
        if (descriptor.direction == PinDirection::Output && holdsSamples(descriptor)) {
            keepSamples(run.trace, index, static_cast<int32_t>(pin),
                        rig.instance().output(static_cast<int32_t>(pin)));
        }
    }
    keepCalls(run.trace, index, rig.instance().log(), run.logSeen, false);
}

// Split: both objects of an instance, its trace and how far its logs were read.
struct SplitRun {
    std::unique_ptr<SplitPair> pair;
    Trace trace;
    std::size_t processorSeen = 0;
    std::size_t editorSeen = 0;
};

Plan planFor(Session& session, const SplitPair& pair) {
    std::vector<int32_t> settable;
    for (std::size_t pin = 0; pin < pair.descriptors().size(); ++pin) {
        const PinDatatype type = pair.descriptors()[pin].datatype;
        if (type != PinDatatype::Audio && type != PinDatatype::Text) {
            settable.push_back(static_cast<int32_t>(pin));
        }
    }
    // Updates go only to the processing pins that hold no samples.
    std::vector<int32_t> updatable;
    const std::vector<int32_t>& positions = pair.positions();
    std::size_t next = 0;
    for (const PinDescriptor& descriptor : pair.descriptors()) {
        if (keptOnProcessingSide(descriptor.flags) && next < positions.size()) {
            if (descriptor.datatype != PinDatatype::Audio) {
                updatable.push_back(positions[next]);
            }
            ++next;
        }
    }
    Plan plan(Blocks);
    for (BlockPlan& block : plan) {
        block.count = blockSize(session);
        for (int64_t setting = settable.empty() ? 0 : session.uniform(0, 2); setting > 0;
             --setting) {
            const int32_t pin = settable[static_cast<std::size_t>(
                session.uniform(0, static_cast<int64_t>(settable.size()) - 1))];
            const auto values = valuesInUse(pair.descriptors()[static_cast<std::size_t>(pin)], {});
            block.settings.emplace_back(pin, values[static_cast<std::size_t>(session.uniform(
                                                 0, static_cast<int64_t>(values.size()) - 1))]);
        }
        for (int64_t update = updatable.empty() ? 0 : session.uniform(0, 2); update > 0; --update) {
            block.updates.emplace_back(updatable[static_cast<std::size_t>(session.uniform(
                                           0, static_cast<int64_t>(updatable.size()) - 1))],
                                       static_cast<int32_t>(session.uniform(0, 2)));
        }
    }
    return plan;
}

void start(SplitRun& run, Session& session, const SplitPlugin& plugin, uint64_t /*inputSeed*/) {
    run.pair = std::make_unique<SplitPair>(session, plugin);
    run.pair->open();
}

void runBlock(SplitRun& run, const BlockPlan& block, int32_t index) {
    SplitPair& pair = *run.pair;
    for (const auto& [pin, value] : block.settings) {
        pair.userSets(pin, value);
    }
    for (const auto& [position, state] : block.updates) {
        pair.sendEvent(ProcessEvent{pair.processor().sampleClock(), ProcessEventType::PinUpdate,
                                    state, 0, position, 0});
    }
    pair.process(block.count);
    for (const int32_t position : pair.positions()) {
        const std::span<const float> buffer = pair.processor().audioBuffer(position);
        keepSamples(run.trace, index, position,
                    buffer.first(std::min(buffer.size(), static_cast<std::size_t>(block.count))));
    }
    for (const ProcessEvent& event : pair.processor().pendingEvents()) {
        const uint32_t fields[] = {event.time, static_cast<uint32_t>(event.type),
                                   static_cast<uint32_t>(event.a), static_cast<uint32_t>(event.b),
                                   static_cast<uint32_t>(event.target)};
        for (int32_t field = 0; field < 5; ++field) {
            run.trace.push_back({Observation::PostedEvent, index, 0, field, fields[field]});
        }
    }
    keepCalls(run.trace, index, pair.processor().log(), run.processorSeen, true);
    keepCalls(run.trace, index, pair.editor().log(), run.editorSeen, false);
    for (std::size_t pin = 0; pin < pair.store().size(); ++pin) {
        run.trace.push_back({Observation::PinValue, index, static_cast<int32_t>(pin), 0,
                             static_cast<uint32_t>(pair.store().word(static_cast<int32_t>(pin)))});
    }
}

const SinglePartRig& subject(const SingleRun& run) { return *run.rig; }
const SplitPair& subject(const SplitRun& run) { return *run.pair; }
void closeRun(SingleRun& run) { run.rig->close(); }
void closeRun(SplitRun& run) { run.pair->close(); }

// Runs every instance alone, then all of them together in turn, and compares.
template <class Run, class Source>
void alongside(Session& session, const Source& source, const std::string& what) {
    std::vector<Plan> plans;
    std::vector<uint64_t> inputSeeds;
    std::vector<Trace> alone;
    for (int instance = 0; instance < Instances && !session.failed(); ++instance) {
        Run run;
        inputSeeds.push_back(session.random()());
        start(run, session, source, inputSeeds.back());
        plans.push_back(planFor(session, subject(run)));
        for (int32_t block = 0; block < Blocks; ++block) {
            runBlock(run, plans.back()[static_cast<std::size_t>(block)], block);
        }
        alone.push_back(std::move(run.trace));
        closeRun(run);
    }
    std::vector<Run> runs(inputSeeds.size());
    for (std::size_t instance = 0; instance < runs.size(); ++instance) {
        start(runs[instance], session, source, inputSeeds[instance]);
    }
    for (int32_t block = 0; block < Blocks && !session.failed(); ++block) {
        for (std::size_t instance = 0; instance < runs.size(); ++instance) {
            runBlock(runs[instance], plans[instance][static_cast<std::size_t>(block)], block);
        }
    }
    std::vector<Trace> beside;
    for (Run& run : runs) {
        beside.push_back(std::move(run.trace));
        closeRun(run);
    }
    if (!session.failed()) {
        compare(session, alone, beside, what);
    }
}

}  // namespace

void singlePartSharedState(Session& session, const std::string& path) {
    alongside<SingleRun>(session, path, "instance");
}

void splitSharedState(Session& session, const std::string& path) {
    const SplitPlugin plugin(path);
    alongside<SplitRun>(session, plugin, "instance");
}

}  // namespace kx::host::validate
