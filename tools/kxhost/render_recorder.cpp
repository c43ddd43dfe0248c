#include "tools/kxhost/render_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "host/measure/pulse_edges.h"
#include "host/run/host_error.h"

namespace kx::tool {

// One output that may be a pulse train: its edges go to a file of its own until it shows a
// third level, and the one that is kept is renamed at the end.
struct RenderRecorder::Candidate {
    Candidate(std::string path, std::vector<host::DivideChange> divides)
        : csvPath(std::move(path)), meter(std::move(divides)) {}

    std::string csvPath;
    std::unique_ptr<EdgeCsvWriter> csv;
    host::EdgeMeter meter;
    float level = 0.0f;
    std::vector<host::PulseEdge> fresh;
    std::vector<host::GridEdge> edges;
    std::vector<float> levels;
    bool alive = true;
};

double OutputStats::rms() const noexcept {
    return samples > 0 ? std::sqrt(sumOfSquares / static_cast<double>(samples)) : 0.0;
}

float PulseTrain::levelAt(int64_t sample) const noexcept {
    const auto after =
        std::upper_bound(edges.begin(), edges.end(), sample,
                         [](int64_t at, const host::GridEdge& edge) { return at < edge.sample; });
    if (after == edges.begin()) {
        return 0.0f;
    }
    return levels[static_cast<std::size_t>(after - edges.begin() - 1)];
}

RenderRecorder::RenderRecorder(const std::string& wavPath, const std::string& csvPath,
                               const std::vector<std::string>& outputs, int sampleRate,
                               const std::vector<host::DivideChange>& divides, SampleFormat format)
    : csvPath_(csvPath), wav_(std::make_unique<WavWriter>(wavPath, outputs, sampleRate, format)) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        outputs_.push_back({});
        outputs_.back().name = outputs[i];
        auto candidate = std::make_unique<Candidate>(
            i == 0 ? csvPath : csvPath + "." + std::to_string(i) + ".part", divides);
        candidate->csv = std::make_unique<EdgeCsvWriter>(candidate->csvPath);
        candidates_.push_back(std::move(candidate));
    }
}

RenderRecorder::~RenderRecorder() {
    for (const auto& candidate : candidates_) {
        if (candidate->csvPath != csvPath_) {
            std::error_code ignored;
            std::filesystem::remove(candidate->csvPath, ignored);
        }
    }
}

void RenderRecorder::block(const host::RenderedBlock& block, const host::RenderTake& take) {
    if (wav_) {
        try {
            wav_->write(block.outputs);
        } catch (const host::HostError& error) {
            failures_.emplace_back(error.what());
            wav_.reset();
        }
    }
    for (std::size_t i = 0; i < block.outputs.size() && i < outputs_.size(); ++i) {
        OutputStats& stats = outputs_[i];
        stats.pin = take.outputs[i].pin;
        const std::span<const float> samples = block.outputs[i];
        if (samples.empty()) {
            continue;
        }
        // The figures in locals: a store to the stats would make the loop reload them.
        float peak = stats.peak;
        double sum = stats.sumOfSquares;
        float low = stats.samples == 0 ? samples[0] : stats.low;
        float high = stats.samples == 0 ? samples[0] : stats.high;
        for (const float sample : samples) {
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
        stats.samples += static_cast<int64_t>(samples.size());
        // Two compares a sample while it keeps to its levels (a missing one is NaN, which
        // equals nothing).
        const float none = std::numeric_limits<float>::quiet_NaN();
        float first = !stats.levels.empty() ? stats.levels[0] : none;
        float second = stats.levels.size() > 1 ? stats.levels[1] : none;
        for (std::size_t j = 0; j < samples.size() && !stats.manyLevels; ++j) {
            const float sample = samples[j];
            if (sample == first || sample == second) {
                continue;
            }
            if (stats.levels.size() == 2 || std::isnan(sample)) {
                stats.manyLevels = true;
            } else {
                stats.levels.push_back(sample);
                (stats.levels.size() == 1 ? first : second) = sample;
            }
        }
        measure(i, block, take);
    }
}

void RenderRecorder::measure(std::size_t output, const host::RenderedBlock& block,
                             const host::RenderTake& take) {
    Candidate& candidate = *candidates_[output];
    if (!candidate.alive) {
        return;
    }
    if (outputs_[output].manyLevels) {
        // Not a pulse train: its edges are no use.
        candidate.alive = false;
        candidate.csv.reset();
        candidate.edges = {};
        candidate.levels = {};
        return;
    }
    candidate.fresh.clear();
    host::appendEdges(block.outputs[output], block.firstSample, candidate.level, candidate.fresh);
    auto nextStart = block.callStarts.begin();
    for (const host::PulseEdge& edge : candidate.fresh) {
        for (; nextStart != block.callStarts.end() && *nextStart <= edge.sample; ++nextStart) {
            candidate.meter.stretchStarts(*nextStart);
        }
        const host::GridEdge measured = candidate.meter.measure(edge, take.beats);
        candidate.edges.push_back(measured);
        const auto offset = static_cast<std::size_t>(edge.sample - block.firstSample);
        candidate.levels.push_back(block.outputs[output][offset]);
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
    outputs_[output].edges = candidate.edges.size();
}

void RenderRecorder::finish() {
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
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        Candidate& candidate = *candidates_[i];
        const OutputStats& stats = outputs_[i];
        const bool pulse = candidate.alive && !stats.manyLevels && stats.levels.size() == 2 &&
                           candidate.edges.size() >= LeastPulseEdges;
        if (pulse && !pulseTrain_) {
            pulseTrain_ = PulseTrain{
                i,         stats.name, std::move(candidate.edges), std::move(candidate.levels),
                stats.low, stats.high};
            if (candidate.csv) {
                try {
                    candidate.csv->close();
                    csvWritten_ = true;
                } catch (const host::HostError& error) {
                    failures_.emplace_back(error.what());
                }
                candidate.csv.reset();
                std::error_code error;
                if (csvWritten_ && candidate.csvPath != csvPath_) {
                    std::filesystem::rename(candidate.csvPath, csvPath_, error);
                    candidate.csvPath = csvPath_;
                    csvWritten_ = !error;
                }
            }
            continue;
        }
        candidate.csv.reset();
        std::error_code ignored;
        std::filesystem::remove(candidate.csvPath, ignored);
    }
}

}  // namespace kx::tool
