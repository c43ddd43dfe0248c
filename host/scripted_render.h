#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/beat_track.h"
#include "host/call_log.h"
#include "host/single_part_host.h"
#include "host/transport.h"

namespace kx::host {

// A new value for an input pin, handed to the module as a pin event stamped with its sample
// before the block that holds it. A value at sample 0 is the pin's value before the first
// sample, as a host delivers it.
struct PinEvent {
    int64_t at = 0;
    int32_t pin = 0;
    int32_t value = 0;
};

// A run of a single-part plug-in in the host: its settings, and what happens when.
struct RenderScript {
    float sampleRate = 44100.0f;
    // Each block's size is drawn from [minBlockSize, maxBlockSize] with `seed`; equal bounds
    // give fixed blocks.
    int32_t minBlockSize = 64;
    int32_t maxBlockSize = 64;
    uint32_t seed = 1;
    int64_t length = 441000;  // samples
    double tempo = 120.0;     // beats per minute at the start; the transport starts stopped
    std::vector<Transport::ScheduledChange> transport;
    std::vector<PinEvent> pinEvents;
};

// One audio output, sample by sample over the whole run.
struct RenderedOutput {
    int32_t pin = 0;
    std::string name;
    std::vector<float> samples;
};

// A transport change of the script and the first sample it applied at: the start of the
// first block at or after its time. Absent when the run ended before.
struct AppliedChange {
    Transport::ScheduledChange change;
    std::optional<int64_t> appliedAt;
};

// Everything a run produced and what the host saw of it.
struct RenderTake {
    std::vector<RenderedOutput> outputs;   // the audio outputs in pin order
    BeatTrack beats;                       // the transport, block by block
    std::vector<int64_t> callStarts;       // where each process stretch began
    std::vector<AppliedChange> transport;  // the script's changes, in time order
    std::vector<PinEvent> pinEvents;       // the events sent, in time order
    std::vector<HostCall> announcements;   // host service 0: output pins changing
};

// Told after each block how many of the run's samples are done.
using RenderProgress = std::function<void(int64_t done, int64_t total)>;

// Runs `plugin` as the host does: sample rate and block size, open, then block after block
// with the script's events and transport changes, keeping every audio output. Stretches
// begin at each block start and at each pin event inside a block, where the module splits
// its processing. Throws HostError when the script is not one the host can run or the
// plug-in has no audio output.
RenderTake renderScript(const SinglePartPlugin& plugin, const RenderScript& script,
                        const RenderProgress& progress = {});

}  // namespace kx::host
