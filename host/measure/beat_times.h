#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/measure/scripted_render.h"
#include "host/run/transport.h"

namespace kx::host {

// A transport change timed by a beat rather than a sample: it is due at the first sample at
// which the transport reaches the beat, and applies from there as any change does, at the
// start of the first block at or after it.
struct BeatTimedChange {
    double beat = 0.0;
    Transport::Change change = Transport::Change::Start;
    double value = 0.0;  // the tempo of Tempo, the beat position of Jump
};

// Where a script's transport reaches each beat asked for.
//
// The transport has reached beat B at the first sample whose position, as the block holding
// it has it, is B or more. Its position moves only while it plays, so a stopped transport
// reaches no further beat, though it stands on the one it stopped at (a transport stopped at
// beat 0 has reached beat 0 at sample 0). A jump forward reaches every beat up to where it
// lands, at the jump's block start; a jump backwards takes nothing back, so a beat already
// reached stays at its first sample and a beat not yet reached is reached when the
// transport gets there after the jump. A beat-timed change that the block's other changes
// reach at its start applies there too, and may in turn reach others.
struct BeatSamples {
    std::vector<std::optional<int64_t>> changes;  // for each beat-timed change; none if never
    std::vector<std::optional<int64_t>> beats;    // for each beat asked; none if never
    double furthestBeat = 0.0;  // the furthest position at any sample of the render
    double endBeat = 0.0;       // the position just past the last sample
    bool played = false;        // whether the transport played at all

    // One line saying why `beat` is never reached: "beat 64 is never reached: the render
    // ends at beat 40".
    std::string neverReached(double beat) const;
};

// Runs the transport of `script` over its blocks as a render would, without the plug-in:
// its tempo, its block sizes, its changes at samples, and `changes` each scheduled where the
// transport reaches its beat. Finds where each of `changes` and of `beats` is reached. The
// same script always gives the same samples. Throws HostError when the script is not one
// the host can run.
BeatSamples findBeatSamples(const RenderScript& script, std::span<const BeatTimedChange> changes,
                            std::span<const double> beats);

}  // namespace kx::host
