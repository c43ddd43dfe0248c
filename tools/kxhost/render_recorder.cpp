#include "tools/kxhost/render_recorder.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "host/clock_analysis/lock_tracker.h"
#include "host/run/host_error.h"
#include "tools/kxhost/edge_csv.h"

namespace kx::tool {
namespace {

// The first index from `i` on whose sample is not `value`, four samples a compare.
std::size_t runEnd(std::span<const float> samples, std::size_t i, float value) noexcept {
    const __m128 wanted = _mm_set1_ps(value);
    for (; i + 4 <= samples.size(); i += 4) {
        const int differing =
            _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(samples.data() + i), wanted));
        if (differing != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(differing)));
        }
    }
    while (i < samples.size() && samples[i] == value) {
        ++i;
    }
    return i;
}

}  // namespace

// One output that may be a pulse train: its edges go to a scratch file of its own until it
// shows a third level; the one that is kept takes the ledger's CSV slot.
struct RenderRecorder::Candidate {
    Candidate(const RecorderSetup& setup, std::size_t output)
        : meter(setup.divides),
          lock(setup.moments),
          sketch(setup.mostPictureMoments),
          index(output) {}

    std::unique_ptr<StagedFile> file;
    std::unique_ptr<EdgeCsvWriter> csv;
    std::size_t scratchSlot = 0;
    host::EdgeMeter meter;
    host::LockTracker lock;
    PulseSketch sketch;
    std::size_t index;
    float level = 0.0f;
    std::size_t edges = 0;
    std::size_t corrections = 0;
    bool alive = true;
};

double OutputStats::rms() const noexcept {
    return samples > 0 ? std::sqrt(sumOfSquares / static_cast<double>(samples)) : 0.0;
}

RenderRecorder::RenderRecorder(OutputLedger& ledger, RecorderSetup setup)
    : setup_(std::move(setup)) {
    wavFile_ = std::make_unique<StagedFile>(ledger, setup_.wavPath);
    wav_ = std::make_unique<WavWriter>(*wavFile_, setup_.outputs, setup_.sampleRate, setup_.format);
    csvSlot_ = ledger.add(setup_.csvPath, "");
    for (std::size_t i = 0; i < setup_.outputs.size(); ++i) {
        outputs_.push_back({});
        outputs_.back().name = setup_.outputs[i];
        if (i < MostPulseCandidates) {
            auto candidate = std::make_unique<Candidate>(setup_, i);
            candidate->file =
                std::make_unique<StagedFile>(ledger, "", setup_.csvPath + "." + std::to_string(i));
            candidate->scratchSlot = candidate->file->slot();
            candidate->csv = std::make_unique<EdgeCsvWriter>(*candidate->file);
            candidates_.push_back(std::move(candidate));
        }
    }
}

RenderRecorder::~RenderRecorder() = default;

void RenderRecorder::block(const host::RenderedBlock& block, const host::RenderTake& take) {
    if (wav_) {
        try {
            wav_->write(block.outputs);
        } catch (const host::HostError& error) {
            failures_.emplace_back(error.what());
            wav_.reset();
        }
    }
    // A transport change that applied at this block starts a stretch here.
    bool changed = false;
    for (; nextChange_ < take.transport.size() && take.transport[nextChange_].appliedAt;
         ++nextChange_) {
        changed = changed || *take.transport[nextChange_].appliedAt == block.firstSample;
    }
    for (std::size_t i = 0; i < block.outputs.size() && i < outputs_.size(); ++i) {
        OutputStats& stats = outputs_[i];
        stats.pin = take.outputs[i].pin;
        Candidate* candidate =
            i < candidates_.size() && candidates_[i]->alive ? candidates_[i].get() : nullptr;
        if (candidate != nullptr && changed) {
            candidate->lock.cut(block.firstSample);
        }
        measureLevels(stats, candidate, block, block.outputs[i]);
        if (candidate != nullptr && candidate->alive) {
            measureEdges(*candidate, block, take);
        }
    }
    // The picture's windows open once the edges up to their moment are in.
    const int64_t end = block.firstSample + block.count;
    std::vector<int64_t> reached;
    if (block.firstSample == 0 || changed) {
        reached.push_back(block.firstSample);
    }
    for (; nextMoment_ < setup_.moments.size() && setup_.moments[nextMoment_] < end;
         ++nextMoment_) {
        reached.push_back(setup_.moments[nextMoment_]);
    }
    for (const int64_t at : reached) {
        for (const auto& candidate : candidates_) {
            if (candidate->alive) {
                candidate->sketch.moment(at, samplesPerBeatAt(take.beats, at));
            }
        }
    }
    followLeader();
}

void RenderRecorder::measureLevels(OutputStats& stats, Candidate* candidate,
                                   const host::RenderedBlock& block,
                                   std::span<const float> samples) {
    if (samples.empty()) {
        return;
    }
    if (stats.samples == 0) {
        stats.low = stats.high = samples[0];
    }
    stats.samples += static_cast<int64_t>(samples.size());
    fresh_.clear();
    std::size_t i = 0;
    // While it keeps to two levels, the output goes by runs of one value: the figures and
    // the edges are taken a run at a time.
    while (i < samples.size() && !stats.manyLevels) {
        const float value = samples[i];
        if (std::find(stats.levels.begin(), stats.levels.end(), value) == stats.levels.end()) {
            if (stats.levels.size() == 2 || std::isnan(value)) {
                stats.manyLevels = true;
                break;
            }
            stats.levels.push_back(value);
        }
        const std::size_t end = runEnd(samples, i + 1, value);
        const auto run = static_cast<double>(end - i);
        const double square = static_cast<double>(value) * static_cast<double>(value);
        stats.peak = std::max(stats.peak, std::abs(value));
        stats.sumOfSquares += square * run;
        stats.low = std::min(stats.low, value);
        stats.high = std::max(stats.high, value);
        if (candidate != nullptr && value != candidate->level) {
            fresh_.push_back(
                {block.firstSample + static_cast<int64_t>(i), value > candidate->level});
            candidate->level = value;
        }
        i = end;
    }
    if (stats.manyLevels) {
        // The figures in locals: a store to the stats would make the loop reload them.
        float peak = stats.peak;
        double sum = stats.sumOfSquares;
        float low = stats.low;
        float high = stats.high;
        for (const float sample : samples.subspan(i)) {
            const double value = static_cast<double>(sample);
            peak = std::max(peak, std::abs(sample));
            sum += value * value;
            low = std::min(low, sample);
            high = std::max(high, sample);
        }
        stats.peak = peak;
        stats.sumOfSquares = sum;
        stats.low = low;
        stats.high = high;
        if (candidate != nullptr) {
            drop(*candidate);  // not a pulse train: its edges are no use
        }
    }
}

void RenderRecorder::measureEdges(Candidate& candidate, const host::RenderedBlock& block,
                                  const host::RenderTake& take) {
    auto nextStart = block.callStarts.begin();
    for (const host::PulseEdge& edge : fresh_) {
        for (; nextStart != block.callStarts.end() && *nextStart <= edge.sample; ++nextStart) {
            candidate.meter.stretchStarts(*nextStart);
        }
        const host::GridEdge measured = candidate.meter.measure(edge, take.beats);
        ++candidate.edges;
        candidate.lock.add(measured, take.beats);
        const auto offset = static_cast<std::size_t>(edge.sample - block.firstSample);
        candidate.sketch.edge(edge.sample, block.outputs[candidate.index][offset]);
        if (measured.correction) {
            ++candidate.corrections;
            candidate.sketch.correction(measured.sample, measured.error);
        }
        if (candidate.csv) {
            try {
                candidate.csv->write(measured);
            } catch (const host::HostError& error) {
                failures_.emplace_back(error.what());
                candidate.csv.reset();
            }
        }
    }
    for (; nextStart != block.callStarts.end(); ++nextStart) {
        candidate.meter.stretchStarts(*nextStart);
    }
    if (candidate.csv) {
        candidate.csv->markWhole();
    }
    outputs_[candidate.index].edges = candidate.edges;
}

void RenderRecorder::drop(Candidate& candidate) {
    candidate.alive = false;
    candidate.csv.reset();
    if (leader_ == &candidate) {
        candidate.file->moveTo(candidate.scratchSlot);
        leader_ = nullptr;
    }
    candidate.file.reset();
    candidate.sketch = PulseSketch(0);
    candidate.lock = host::LockTracker({});
}

// The ledger's CSV slot names the file of the first output that is a pulse train so far, so
// that a run cut short keeps its edges.
void RenderRecorder::followLeader() {
    Candidate* leader = nullptr;
    for (const auto& candidate : candidates_) {
        const OutputStats& stats = outputs_[candidate->index];
        if (candidate->alive && candidate->csv && stats.levels.size() == 2 &&
            candidate->edges >= LeastPulseEdges) {
            leader = candidate.get();
            break;
        }
    }
    if (leader == leader_) {
        return;
    }
    if (leader_ != nullptr) {
        leader_->file->moveTo(leader_->scratchSlot);
    }
    leader_ = leader;
    if (leader_ != nullptr) {
        leader_->file->moveTo(csvSlot_);
    }
}

double RenderRecorder::samplesPerBeatAt(const host::BeatTrack& beats, int64_t sample) const {
    const host::BlockTiming* block = beats.blockAt(sample);
    return block != nullptr && block->beatsPerSample > 0.0 ? 1.0 / block->beatsPerSample
                                                           : setup_.samplesPerBeatWhenStopped;
}

void RenderRecorder::finish(const host::RenderTake& take) {
    if (wav_) {
        clipped_ = wav_->clipped();
        try {
            wav_->close();
            wavWritten_ = true;
        } catch (const host::HostError& error) {
            failures_.emplace_back(error.what());
        }
        wav_.reset();
    }
    const int64_t length = take.beats.length();
    for (const auto& owned : candidates_) {
        Candidate& candidate = *owned;
        const OutputStats& stats = outputs_[candidate.index];
        const bool pulse =
            candidate.alive && stats.levels.size() == 2 && candidate.edges >= LeastPulseEdges;
        if (!pulse || pulseTrain_) {
            candidate.csv.reset();
            continue;
        }
        candidate.sketch.finish(length, samplesPerBeatAt(take.beats, length - 1));
        pulseTrain_ = PulseTrain{candidate.index,
                                 stats.name,
                                 candidate.edges,
                                 candidate.corrections,
                                 candidate.lock.finish(length),
                                 std::move(candidate.sketch),
                                 stats.low,
                                 stats.high};
        if (candidate.csv) {
            try {
                candidate.csv->close();
                csvWritten_ = true;
            } catch (const host::HostError& error) {
                failures_.emplace_back(error.what());
            }
            candidate.csv.reset();
        }
    }
}

}  // namespace kx::tool
