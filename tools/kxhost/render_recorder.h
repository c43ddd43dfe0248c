#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/measure/edge_analysis.h"
#include "host/measure/scripted_render.h"
#include "tools/kxhost/edge_csv.h"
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

// The edges of the output that turned out to be a pulse train, with the level after each.
struct PulseTrain {
    std::size_t output = 0;  // among the take's outputs
    std::string name;
    std::vector<host::GridEdge> edges;
    std::vector<float> levels;
    float low = 0.0f;
    float high = 0.0f;

    // The level at `sample`: that of the last edge at or before it.
    float levelAt(int64_t sample) const noexcept;
};

// An output is a pulse train when it takes exactly two values and changes between them at
// least this often: two rises and two falls.
inline constexpr std::size_t LeastPulseEdges = 4;

// Takes a streamed run block by block: writes every output to the WAV file and the edges of
// every output that may still be a pulse train to its CSV file, measured against the host's
// beat grid, and keeps each output's figures. A file that fails stops being written; the run
// and the other files go on, and the failure is kept for the end.
class RenderRecorder {
public:
    // Opens the files at once, so that one that cannot be made is known before the run:
    // `wavPath` for the outputs named `outputs`, and `csvPath` for the pulse train's edges.
    // Throws HostError naming the file.
    RenderRecorder(const std::string& wavPath, const std::string& csvPath,
                   const std::vector<std::string>& outputs, int sampleRate,
                   const std::vector<host::DivideChange>& divides,
                   SampleFormat format = SampleFormat::Float);
    RenderRecorder(const RenderRecorder&) = delete;
    RenderRecorder& operator=(const RenderRecorder&) = delete;
    ~RenderRecorder();

    void block(const host::RenderedBlock& block, const host::RenderTake& take);
    // Closes the files and keeps the CSV of the first pulse train (none when there is none).
    void finish();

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

    void measure(std::size_t output, const host::RenderedBlock& block,
                 const host::RenderTake& take);

    std::string csvPath_;
    std::unique_ptr<WavWriter> wav_;
    std::vector<OutputStats> outputs_;
    std::vector<std::unique_ptr<Candidate>> candidates_;
    std::optional<PulseTrain> pulseTrain_;
    bool wavWritten_ = false;
    bool csvWritten_ = false;
    std::vector<int64_t> clipped_;
    std::vector<std::string> failures_;
};

}  // namespace kx::tool
