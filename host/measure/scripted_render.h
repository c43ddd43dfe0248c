#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/measure/beat_track.h"
#include "host/run/call_log.h"
#include "host/run/single_part_host.h"
#include "host/run/transport.h"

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

// One audio output. A run kept in memory (renderScript) holds every sample; a streamed one
// (streamScript) hands them on block by block and keeps none.
struct RenderedOutput {
    int32_t pin = 0;
    std::string name;
    std::vector<float> samples;
};

// One audio input of the module, by pin index, in pin order.
struct RenderedInput {
    int32_t pin = 0;
    std::string name;
};

// A transport change of the script and the first sample it applied at: the start of the
// first block at or after its time. Absent when the run ended before.
struct AppliedChange {
    Transport::ScheduledChange change;
    std::optional<int64_t> appliedAt;
};

// So many announcements are kept; the rest are only counted.
inline constexpr std::size_t MostAnnouncements = 1000;

// Everything a run produced and what the host saw of it.
struct RenderTake {
    std::vector<RenderedOutput> outputs;   // the audio outputs in pin order
    std::vector<RenderedInput> inputs;     // the audio inputs in pin order
    BeatTrack beats;                       // the transport, stretch by stretch
    std::vector<int64_t> callStarts;       // where each process stretch began (kept runs)
    std::vector<AppliedChange> transport;  // the script's changes, in time order
    std::vector<PinEvent> pinEvents;       // the events sent, in time order
    std::vector<HostCall> announcements;   // host service 0: output pins changing (the first)
    std::size_t announcementCount = 0;     // all of them
};

// One processed block, as a streamed run hands it on: the outputs' samples in the take's
// order, and where each process stretch of the block began.
struct RenderedBlock {
    int64_t firstSample = 0;
    int32_t count = 0;
    std::span<const std::span<const float>> outputs;
    std::span<const int64_t> callStarts;
};

// Takes each block of a streamed run, right after the module processed it; the spans are
// valid only during the call. The take's beat track already holds the block.
using RenderSink = std::function<void(const RenderedBlock& block, const RenderTake& take)>;

// Fills the samples of audio input `pin` for the block that starts at `firstSample`.
using RenderFeed = std::function<void(int32_t pin, int64_t firstSample, std::span<float> samples)>;

// Told after each block how many of the run's samples are done.
using RenderProgress = std::function<void(int64_t done, int64_t total)>;

// Asked before each block whether the run is to end there: a run stopped early is as long
// as the blocks it made (its beat track says how long).
using RenderStop = std::function<bool()>;

// Throws HostError when the script is not one the host can run: a sample rate that is not
// a positive number, block sizes below 1 or the largest first, a negative length.
void checkScript(const RenderScript& script);

// Sets `transport` up for the script as a render does: the script's tempo, then its changes
// scheduled. Returns the changes in time order, those due at the same sample in the order
// given.
std::vector<Transport::ScheduledChange> scheduleScript(Transport& transport,
                                                       const RenderScript& script);

// Runs `plugin` as the host does: sample rate and block size, open, then block after block
// with the script's events and transport changes, feeding its audio inputs (silence without
// a feed) and handing every block to `sink`. Stretches begin at each block start and at each
// pin event inside a block, where the module splits its processing. Memory does not grow
// with the run's length. Throws HostError when the script is not one the host can run or the
// plug-in has no audio output.
RenderTake streamScript(const SinglePartPlugin& plugin, const RenderScript& script,
                        const RenderSink& sink, const RenderProgress& progress = {},
                        const RenderFeed& feed = {}, const RenderStop& stop = {});

// The same, keeping every output sample and every stretch start in the take.
RenderTake renderScript(const SinglePartPlugin& plugin, const RenderScript& script,
                        const RenderProgress& progress = {});

}  // namespace kx::host
