#include "host/measure/beat_times.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "host/measure/block_sizes.h"

namespace kx::host {
namespace {

std::string beatText(double beat) {
    // "%.6g" of any double fits in well under 32 characters.
    char text[32];
    static_cast<void>(std::snprintf(text, sizeof text, "%.6g", beat));
    return text;
}

// The first sample of the block [first, first + count) at which the transport, as it stands
// for the block, is at `beat` or past it; none if the block ends first.
std::optional<int64_t> reachedWithin(const Transport& transport, int64_t first, int32_t count,
                                     double beat) {
    const auto at = [&transport](int64_t sample) {
        return transport.beatAt(static_cast<uint64_t>(sample));
    };
    if (at(first) >= beat) {
        return first;
    }
    const double rate = transport.playing() ? transport.beatsPerSample() : 0.0;
    if (count < 2 || !(rate > 0.0)) {
        return std::nullopt;
    }
    // The estimate from the rate, then the transport's own arithmetic decides the sample.
    const double steps = (beat - at(first)) / rate;
    const int64_t end = first + count;
    int64_t sample =
        steps < static_cast<double>(count)
            ? std::clamp<int64_t>(first + static_cast<int64_t>(steps), first + 1, end - 1)
            : end - 1;
    while (sample > first + 1 && at(sample - 1) >= beat) {
        --sample;
    }
    while (sample < end && at(sample) < beat) {
        ++sample;
    }
    return sample < end ? std::optional<int64_t>(sample) : std::nullopt;
}

class BeatSearch {
public:
    BeatSearch(std::span<const BeatTimedChange> changes, std::span<const double> beats)
        : changes_(changes), beats_(beats) {
        found_.changes.resize(changes.size());
        found_.beats.resize(beats.size());
        found_.furthestBeat = -std::numeric_limits<double>::infinity();
    }

    // At a block's start, after the changes due there: the beat-timed changes reached there
    // apply at once, each round's together in the order given, until none is left to reach.
    void blockStart(Transport& transport, int64_t first) {
        while (true) {
            note(transport, first);
            std::vector<std::size_t> reached;
            for (std::size_t i = 0; i < changes_.size(); ++i) {
                if (!found_.changes[i] &&
                    transport.beatAt(static_cast<uint64_t>(first)) >= changes_[i].beat) {
                    reached.push_back(i);
                }
            }
            markBeats(transport, first, 1);
            if (reached.empty()) {
                return;
            }
            for (const std::size_t i : reached) {
                found_.changes[i] = first;
                transport.schedule(
                    {static_cast<uint64_t>(first), changes_[i].change, changes_[i].value});
            }
            static_cast<void>(transport.beginBlock());
        }
    }

    // Over the rest of the block: what is reached there is due from that sample, so its
    // changes apply at the next block's start.
    void blockBody(Transport& transport, int64_t first, int32_t count) {
        for (std::size_t i = 0; i < changes_.size(); ++i) {
            if (!found_.changes[i]) {
                found_.changes[i] = reachedWithin(transport, first, count, changes_[i].beat);
                if (found_.changes[i]) {
                    transport.schedule({static_cast<uint64_t>(*found_.changes[i]),
                                        changes_[i].change, changes_[i].value});
                }
            }
        }
        markBeats(transport, first, count);
        note(transport, first + count - 1);
        found_.played = found_.played || transport.playing();
    }

    BeatSamples finish(const Transport& transport, int64_t length) {
        found_.endBeat = transport.beatAt(static_cast<uint64_t>(length));
        if (length == 0) {
            found_.furthestBeat = found_.endBeat;
        }
        return std::move(found_);
    }

private:
    void markBeats(const Transport& transport, int64_t first, int32_t count) {
        for (std::size_t i = 0; i < beats_.size(); ++i) {
            if (!found_.beats[i]) {
                found_.beats[i] = reachedWithin(transport, first, count, beats_[i]);
            }
        }
    }

    void note(const Transport& transport, int64_t sample) {
        found_.furthestBeat =
            std::max(found_.furthestBeat, transport.beatAt(static_cast<uint64_t>(sample)));
    }

    std::span<const BeatTimedChange> changes_;
    std::span<const double> beats_;
    BeatSamples found_;
};

}  // namespace

std::string BeatSamples::neverReached(double beat) const {
    const std::string never = "beat " + beatText(beat) + " is never reached: ";
    if (!played) {
        return never + "the transport never plays and gets no further than beat " +
               beatText(furthestBeat);
    }
    if (furthestBeat > endBeat) {
        return never + "the transport gets no further than beat " + beatText(furthestBeat);
    }
    if (endBeat >= beat) {
        return never + "the render ends just before it";
    }
    return never + "the render ends at beat " + beatText(endBeat);
}

BeatSamples findBeatSamples(const RenderScript& script, std::span<const BeatTimedChange> changes,
                            std::span<const double> beats) {
    checkScript(script);
    // Set up as the render sets up its instance's transport.
    Transport transport;
    transport.setSampleRate(static_cast<double>(script.sampleRate));
    static_cast<void>(scheduleScript(transport, script));

    BeatSearch search(changes, beats);
    BlockSizes sizes(script);
    int64_t done = 0;
    while (done < script.length) {
        const auto count =
            static_cast<int32_t>(std::min<int64_t>(sizes.next(), script.length - done));
        static_cast<void>(transport.beginBlock());
        search.blockStart(transport, done);
        search.blockBody(transport, done, count);
        transport.endBlock(count);
        done += count;
    }
    return search.finish(transport, script.length);
}

}  // namespace kx::host
