#include "host/measure/beat_track.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kx::host {

void BeatTrack::append(const BlockTiming& block) {
    // A block that carries on its predecessor's beat at the same rate joins it, so that the
    // track grows with the transport's changes, not with the run's length.
    if (!blocks_.empty()) {
        BlockTiming& last = blocks_.back();
        const double carried =
            last.beat +
            static_cast<double>(block.firstSample - last.firstSample) * last.beatsPerSample;
        const bool continues =
            block.firstSample == last.firstSample + last.count && block.playing == last.playing &&
            block.answered == last.answered && block.beatsPerSample == last.beatsPerSample &&
            std::abs(block.beat - carried) <= 1e-9 * std::max(1.0, std::abs(carried));
        if (continues && last.count <= INT32_MAX - block.count) {
            last.count += block.count;
            return;
        }
    }
    blocks_.push_back(block);
}

int64_t BeatTrack::length() const noexcept {
    return blocks_.empty() ? 0 : blocks_.back().firstSample + blocks_.back().count;
}

const BlockTiming* BeatTrack::blockAt(int64_t sample) const noexcept {
    const auto after = std::upper_bound(
        blocks_.begin(), blocks_.end(), sample,
        [](int64_t value, const BlockTiming& block) { return value < block.firstSample; });
    if (after == blocks_.begin()) {
        return nullptr;
    }
    const BlockTiming& block = *(after - 1);
    return sample < block.firstSample + block.count ? &block : nullptr;
}

double BeatTrack::beatAt(int64_t sample) const noexcept {
    const BlockTiming* block = blockAt(sample);
    if (block == nullptr) {
        if (blocks_.empty() || sample < 0) {
            return blocks_.empty() ? 0.0 : blocks_.front().beat;
        }
        block = &blocks_.back();
    }
    return block->beat + static_cast<double>(sample - block->firstSample) * block->beatsPerSample;
}

std::vector<double> BeatTrack::crossings(int64_t from, int64_t to, double step) const {
    std::vector<double> places;
    if (!(step > 0.0)) {
        return places;
    }
    for (const BlockTiming& block : blocks_) {
        const int64_t first = std::max(from, block.firstSample);
        const int64_t end = std::min(to, block.firstSample + block.count);
        if (first >= end || !(block.beatsPerSample > 0.0)) {
            continue;
        }
        // Multiples at or after the first sample's beat, before the end sample's.
        const double startBeat =
            block.beat + static_cast<double>(first - block.firstSample) * block.beatsPerSample;
        const double endBeat =
            block.beat + static_cast<double>(end - block.firstSample) * block.beatsPerSample;
        for (auto k = static_cast<int64_t>(std::ceil(startBeat / step));
             static_cast<double>(k) * step < endBeat; ++k) {
            places.push_back(static_cast<double>(block.firstSample) +
                             (static_cast<double>(k) * step - block.beat) / block.beatsPerSample);
        }
    }
    return places;
}

}  // namespace kx::host
