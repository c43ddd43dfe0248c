#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bpm_clock/clock_pins.h"
#include "host/clock_analysis/pulse_edges.h"
#include "host/run/single_part_host.h"

namespace kx::test {

using bpm_clock::Pin::PulseDivide;
using bpm_clock::Pin::PulseOut;
using bpm_clock::Pin::TempoOut;
using bpm_clock::Pin::TransportRun;

// A bpm_clock instance in the reference host, set up as the host does it: sample rate and
// block size, open, then the Pulse Divide value as the pin's event. Everything the clock
// produced is kept, sample by sample, with the edges of Pulse Out.
class ClockSession {
public:
    explicit ClockSession(float sampleRate = 44100.0f, int16_t divide = 4, int32_t blockSize = 64);

    // Processes `samples` more samples in blocks of the session's size (the last one shorter).
    void run(int64_t samples);
    // One block of exactly `count` samples.
    void block(int32_t count);
    // A new Pulse Divide, effective from the next block's first sample.
    void setDivide(int16_t divide);

    host::SinglePartInstance& instance() { return *instance_; }
    host::Transport& transport() { return instance_->transport(); }
    int64_t processed() const { return static_cast<int64_t>(pulse.size()); }
    // The edges at or after `fromSample`.
    std::vector<host::PulseEdge> edgesFrom(int64_t fromSample) const;

    std::vector<float> pulse;
    std::vector<float> tempo;
    std::vector<float> transportRun;
    std::vector<host::PulseEdge> edges;

private:
    std::unique_ptr<host::SinglePartInstance> instance_;
    int32_t blockSize_;
    float pulseLevel_ = 0.0f;  // Pulse Out is low before the first sample
};

}  // namespace kx::test
