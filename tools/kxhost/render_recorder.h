#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/clock_analysis/edge_analysis.h"
#include "host/measure/scripted_render.h"
#include "tools/kxhost/output_ledger.h"
#include "tools/kxhost/pulse_sketch.h"
#include "tools/kxhost/staged_file.h"
#include "tools/kxhost/wav_file.h"

namespace kx::tool {

// What one audio output carried over a run.
struct OutputStats {
    int32_t pin = 0;
    std::string name;
    float peak = 0.0f;  // the largest magnitude
    double sumOfSquares = 0.0;
    int64_t samples = 0;
    float low = 0.0f;           // the smallest sample
    float high = 0.0f;          // the largest sample
    std::vector<float> levels;  // its distinct values while there are at most two
    bool manyLevels = false;    // it took more than two
    std::size_t edges = 0;      // changes of level while it had two levels or fewer

    double rms() const noexcept;
};

// The output that turned out to be a pulse train: its edges counted, their lock, and what
// the picture draws of it.
struct PulseTrain {
    std::size_t output = 0;  // among the take's outputs
    std::string name;
    std::size_t edges = 0;
    std::size_t corrections = 0;
    std::vector<host::LockStretch> stretches;
    PulseSketch sketch{0};
    float low = 0.0f;
    float high = 0.0f;
};

// An output is a pulse train when it takes exactly two values and changes between them at
// least this often: two rises and two falls.
inline constexpr std::size_t LeastPulseEdges = 4;

// So many outputs are looked at as pulse trains, each with its edges in a file of its own.
inline constexpr std::size_t MostPulseCandidates = 64;

// Where a render's files go, and what their lock and picture need to know beforehand.
struct RecorderSetup {
    std::string wavPath;
    std::string csvPath;
    std::vector<std::string> outputs;  // the audio outputs' names
    int sampleRate = 44100;
    std::vector<host::DivideChange> divides;
    // The samples of the moments known before the run (new pin values); the transport's
    // changes add theirs where they apply.
    std::vector<int64_t> moments;
    std::size_t mostPictureMoments = 0;
    double samplesPerBeatWhenStopped = 0.0;     // the picture's window at a stopped transport
    SampleFormat format = SampleFormat::Float;  // the WAV file's samples
};

// Takes a streamed run block by block: writes every output to the WAV file and the edges of
// every output that may still be a pulse train to a CSV file of its own, measured against
// the host's beat grid; keeps each output's figures, the lock of each stretch and the picture's
// sketch as it goes, so that nothing grows with the run's length. Its files are staged in
// the ledger, whose CSV slot names the file of the output that is the pulse train so far.
// A file that fails stops being written; the run goes on, and the failure is kept.
class RenderRecorder {
public:
    // Makes the staged files at once, so that one that cannot be made is known before the
    // run. Throws HostError naming the file.
    RenderRecorder(OutputLedger& ledger, RecorderSetup setup);
    RenderRecorder(const RenderRecorder&) = delete;
    RenderRecorder& operator=(const RenderRecorder&) = delete;
    ~RenderRecorder();

    void block(const host::RenderedBlock& block, const host::RenderTake& take);
    // Closes the files, leaving the CSV of the first pulse train (none when there is none)
    // in the ledger, and finds the lock of its stretches up to the end of the take.
    void finish(const host::RenderTake& take);

    const std::vector<OutputStats>& outputs() const noexcept { return outputs_; }
    // After finish: the first output that is a pulse train.
    const std::optional<PulseTrain>& pulseTrain() const noexcept { return pulseTrain_; }
    bool wavWritten() const noexcept { return wavWritten_; }
    bool csvWritten() const noexcept { return csvWritten_; }
    // After finish: each output's samples clipped in the WAV file (WavWriter::clipped).
    const std::vector<int64_t>& clipped() const noexcept { return clipped_; }
    // One message per file that could not be written.
    const std::vector<std::string>& failures() const noexcept { return failures_; }

private:
    struct Candidate;

    void measureLevels(OutputStats& stats, Candidate* candidate, const host::RenderedBlock& block,
                       std::span<const float> samples);
    void measureEdges(Candidate& candidate, const host::RenderedBlock& block,
                      const host::RenderTake& take);
    void drop(Candidate& candidate);
    void followLeader();
    double samplesPerBeatAt(const host::BeatTrack& beats, int64_t sample) const;

    RecorderSetup setup_;
    std::size_t csvSlot_ = 0;
    std::unique_ptr<StagedFile> wavFile_;
    std::unique_ptr<WavWriter> wav_;
    std::vector<OutputStats> outputs_;
    std::vector<std::unique_ptr<Candidate>> candidates_;
    Candidate* leader_ = nullptr;
    std::size_t nextChange_ = 0;  // the first of the take's transport changes not yet applied
    std::size_t nextMoment_ = 0;  // the first of the setup's moments not yet reached
    std::vector<host::PulseEdge> fresh_;
    std::optional<PulseTrain> pulseTrain_;
    bool wavWritten_ = false;
    bool csvWritten_ = false;
    std::vector<int64_t> clipped_;
    std::vector<std::string> failures_;
};

}  // namespace kx::tool
