#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kx::tool {

// What the picture draws of a pulse train, kept as the run goes in room that does not grow
// with its length: the steps of the pulse train in a window of two beats around the start,
// around each of the first moments and at the end, and the phase error of its corrections,
// thinned to every second, fourth, ... one when there are more than the room holds.
class PulseSketch {
public:
    struct Step {
        int64_t sample = 0;
        float level = 0.0f;  // from this sample on
    };
    struct Window {
        int64_t at = 0;  // the moment, 0 for the start
        int64_t from = 0;
        int64_t to = 0;
        float levelBefore = 0.0f;  // the level at `from`, before the first step
        std::vector<Step> steps;
        bool thinned = false;  // it had more steps than the room holds: the first are shown
    };
    struct Correction {
        int64_t sample = 0;
        double error = 0.0;
    };

    static constexpr std::size_t MostSteps = 8192;        // per window, and those kept back
    static constexpr std::size_t MostCorrections = 8192;  // drawn

    // Windows around the start and at most `mostMoments` moments after it.
    explicit PulseSketch(std::size_t mostMoments) : mostMoments_(mostMoments) {}

    // The next edge of the pulse train, in time order, and the level after it.
    void edge(int64_t sample, float level);
    void correction(int64_t sample, double error);
    // A moment at `at` (0 for the start), once the edges up to the block holding it are in:
    // its window starts half a beat before it (at the start for the start) and lasts two.
    void moment(int64_t at, double samplesPerBeat);
    // The end of the run, at `length`: the last two beats' window, and every window cut
    // there.
    void finish(int64_t length, double samplesPerBeat);

    const std::vector<Window>& windows() const noexcept { return windows_; }
    const Window& end() const noexcept { return end_; }
    const std::vector<Correction>& corrections() const noexcept { return corrections_; }
    // Every how many corrections one is drawn.
    std::size_t correctionStride() const noexcept { return stride_; }

private:
    Window windowFrom(int64_t at, int64_t from, int64_t to) const;

    std::size_t mostMoments_;
    std::vector<Window> windows_;
    Window end_;
    // The latest steps, MostSteps at most, oldest first from `recentFirst_`: what a window
    // opened late takes from.
    std::vector<Step> recent_;
    std::size_t recentFirst_ = 0;
    float levelBeforeRecent_ = 0.0f;
    bool recentDropped_ = false;
    std::vector<Correction> corrections_;
    std::size_t stride_ = 1;
    std::size_t correctionsSeen_ = 0;
};

}  // namespace kx::tool
