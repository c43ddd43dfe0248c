#include "host/run/transport.h"

#include <algorithm>
#include <cmath>

namespace kx::host {

Transport::Transport(double sampleRate, double tempo) : sampleRate_(sampleRate), tempo_(tempo) {}

void Transport::setSampleRate(double sampleRate) {
    reanchor();
    sampleRate_ = sampleRate;
}

void Transport::setTempo(double beatsPerMinute) { apply(Change::Tempo, beatsPerMinute); }
void Transport::start() { apply(Change::Start, 0.0); }
void Transport::stop() { apply(Change::Stop, 0.0); }
void Transport::jump(double beatPosition) { apply(Change::Jump, beatPosition); }
void Transport::setAnswersNull(bool answersNull) {
    apply(answersNull ? Change::AnswerNull : Change::AnswerRecords, 0.0);
}

void Transport::schedule(const ScheduledChange& change) {
    const auto later =
        std::upper_bound(pending_.begin(), pending_.end(), change.at,
                         [](uint64_t at, const ScheduledChange& queued) { return at < queued.at; });
    pending_.insert(later, change);
}

double Transport::beatsPerSample() const noexcept {
    // A tempo the host cannot count with (not a number, infinite) holds the position.
    const double rate = tempo_ / (60.0 * sampleRate_);
    return std::isfinite(rate) ? rate : 0.0;
}

double Transport::beatAt(uint64_t sample) const noexcept {
    if (!playing_ || sample < anchorSample_) {
        return anchorBeat_;
    }
    return anchorBeat_ + static_cast<double>(sample - anchorSample_) * beatsPerSample();
}

void Transport::reanchor() {
    anchorBeat_ = beatAt(now_);
    anchorSample_ = now_;
}

void Transport::apply(Change change, double value) {
    reanchor();
    switch (change) {
    case Change::Tempo:
        tempo_ = value;
        break;
    case Change::Start:
        playing_ = true;
        break;
    case Change::Stop:
        playing_ = false;
        break;
    case Change::Jump:
        anchorBeat_ = value;
        break;
    case Change::AnswerNull:
        answersNull_ = true;
        break;
    case Change::AnswerRecords:
        answersNull_ = false;
        break;
    }
}

const TimeInfo* Transport::beginBlock(int32_t startIndex) {
    auto due = pending_.begin();
    for (; due != pending_.end() && due->at <= now_; ++due) {
        apply(due->change, due->value);
    }
    pending_.erase(pending_.begin(), due);
    if (answersNull_) {
        return nullptr;
    }
    info_ = TimeInfo{};
    // The record's position is that of buffer index 0, `startIndex` samples before the block.
    const double position = beatAt(now_);
    info_.beatPosition =
        playing_ ? position - static_cast<double>(startIndex) * beatsPerSample() : position;
    info_.tempo = tempo_;
    info_.flags = playing_ ? TimeInfoFlags::TransportPlaying : 0u;
    return &info_;
}

void Transport::endBlock(int32_t count) { now_ += static_cast<uint64_t>(std::max(count, 0)); }

}  // namespace kx::host
