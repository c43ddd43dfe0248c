#pragma once

#include <cstdint>
#include <vector>

#include "common/time_info.h"

namespace kx::host {

// The host's transport: tempo, beat position and whether it plays, and the time information
// record it hands a module for each block. Time counts samples from the first block the
// host processed. Changes take effect at the start of the first block at or after their
// time, as a host applies its transport between blocks.
class Transport {
public:
    enum class Change { Tempo, Start, Stop, Jump, AnswerNull, AnswerRecords };

    struct ScheduledChange {
        uint64_t at;  // samples since the first block
        Change change;
        double value = 0.0;  // the tempo of Tempo, the beat position of Jump
    };

    explicit Transport(double sampleRate = 44100.0, double tempo = 120.0);

    void setSampleRate(double sampleRate);

    // Changes at the current time, before the next block.
    void setTempo(double beatsPerMinute);
    void start();
    void stop();
    void jump(double beatPosition);
    // While set, the host answers the time information request with null.
    void setAnswersNull(bool answersNull);

    // A change at a later time; changes due at the same time apply in the order given.
    void schedule(const ScheduledChange& change);

    // The record for a block whose first sample is buffer index `startIndex`, after every
    // change due by now; null while the host answers null. Valid until the next call.
    const TimeInfo* beginBlock(int32_t startIndex = 0);
    void endBlock(int32_t count);

    uint64_t now() const noexcept { return now_; }
    double sampleRate() const noexcept { return sampleRate_; }
    double tempo() const noexcept { return tempo_; }
    bool playing() const noexcept { return playing_; }
    bool answersNull() const noexcept { return answersNull_; }
    // The beat position at `sample`, as the transport stands now (no later change counted).
    double beatAt(uint64_t sample) const noexcept;
    double beatsPerSample() const noexcept;

private:
    void apply(Change change, double value);
    void reanchor();

    double sampleRate_;
    double tempo_;
    bool playing_ = false;
    bool answersNull_ = false;
    uint64_t now_ = 0;
    uint64_t anchorSample_ = 0;
    double anchorBeat_ = 0.0;
    std::vector<ScheduledChange> pending_;
    TimeInfo info_{};
};

}  // namespace kx::host
