#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "host/clock_analysis/pulse_edges.h"
#include "host/measure/beat_track.h"

namespace kx::host {

// From `at` on, the pulse train makes `divide` pulses per beat.
struct DivideChange {
    int64_t at = 0;
    int32_t divide = 1;
};

// One edge of a pulse train measured against the host's beat grid.
struct GridEdge {
    int64_t sample = 0;
    bool rising = false;
    double hostBeat = 0.0;  // the host's beat position at the edge's sample
    // How far, in beats, the host stands ahead of where this edge belongs in the beat, the
    // shorter way round: within [-0.5, 0.5].
    double error = 0.0;
    // The edge is the first of a process stretch while the host plays and answers: the tick
    // at which a clock measures its phase and corrects it.
    bool correction = false;
};

// Measures the edges of a clock one by one, as a run goes: the divide changes are known
// beforehand, the stretch starts and the edges come in time order, each stretch start before
// the edges at or after it, and the beat track holds every edge's sample.
class EdgeMeter {
public:
    explicit EdgeMeter(std::vector<DivideChange> divides) : divides_(std::move(divides)) {}

    void stretchStarts(int64_t at) noexcept { callStart_ = at; }
    GridEdge measure(const PulseEdge& edge, const BeatTrack& beats);

private:
    std::vector<DivideChange> divides_;
    std::size_t nextDivide_ = 0;
    int32_t divide_ = 1;
    int64_t callStart_ = -1;
    int64_t lastEdgeCall_ = -2;
    int64_t risingCount_ = 0;
};

// Measures every edge of a clock with `divide` pulses per beat. Its falling edges belong on
// the points k / divide of the beat and its rising edges half way between; which point an
// edge belongs to follows from the clock's count of rising edges, taken modulo the divide in
// force at each edge, as the clock counts. `divides` and `callStarts` are in time order; the
// divide before the first change is 1.
std::vector<GridEdge> measureEdges(const std::vector<PulseEdge>& edges, const BeatTrack& beats,
                                   const std::vector<DivideChange>& divides,
                                   const std::vector<int64_t>& callStarts);

// The lock within one stretch of a run in which nothing changed.
struct LockStretch {
    int64_t from = 0;
    int64_t to = 0;  // one past the stretch's last sample
    std::size_t corrections = 0;
    // The first correction from which every later one of the stretch stays below the
    // threshold; absent when the stretch never settles.
    std::optional<int64_t> lockedAt;
    // After the lock: the largest distance of any edge from where it belongs, in samples.
    double largestDistance = 0.0;
    // The distance of the stretch's last edge, in samples, while the host's beat moves.
    std::optional<double> lastDistance;
};

inline constexpr double LockThreshold = 0.001;  // beats

// Cuts [0, beats.length()) at `boundaries` (the samples at which the transport or the
// divide changed) and reports the lock of each piece.
std::vector<LockStretch> lockStretches(const std::vector<GridEdge>& edges, const BeatTrack& beats,
                                       std::vector<int64_t> boundaries,
                                       double threshold = LockThreshold);

}  // namespace kx::host
