#include "host/clock_analysis/lock_tracker.h"

#include <algorithm>
#include <cmath>

namespace kx::host {

LockTracker::LockTracker(std::vector<int64_t> boundaries, double threshold)
    : boundaries_(std::move(boundaries)), threshold_(threshold) {
    std::sort(boundaries_.begin(), boundaries_.end());
    boundaries_.erase(std::unique(boundaries_.begin(), boundaries_.end()), boundaries_.end());
}

void LockTracker::close(int64_t to) {
    if (to <= current_.from) {
        return;
    }
    current_.to = to;
    done_.push_back(current_);
    current_ = LockStretch{};
    current_.from = to;
    sinceLock_ = 0.0;
}

void LockTracker::closeBefore(int64_t sample) {
    for (; nextBoundary_ < boundaries_.size() && boundaries_[nextBoundary_] <= sample;
         ++nextBoundary_) {
        close(boundaries_[nextBoundary_]);
    }
}

void LockTracker::cut(int64_t at) {
    closeBefore(at);
    close(at);
}

void LockTracker::add(const GridEdge& edge, const BeatTrack& beats) {
    closeBefore(edge.sample);
    const BlockTiming* block = beats.blockAt(edge.sample);
    const bool moving = block != nullptr && block->beatsPerSample > 0.0;
    const double distance = moving ? std::abs(edge.error) / block->beatsPerSample : 0.0;
    if (edge.correction) {
        ++current_.corrections;
        // The lock starts at the first correction below the threshold that follows the last
        // one at or above it.
        if (std::abs(edge.error) >= threshold_) {
            current_.lockedAt.reset();
            sinceLock_ = 0.0;
        } else if (!current_.lockedAt) {
            current_.lockedAt = edge.sample;
            sinceLock_ = 0.0;
        }
    }
    if (current_.lockedAt && moving) {
        sinceLock_ = std::max(sinceLock_, distance);
    }
    current_.largestDistance = current_.lockedAt ? sinceLock_ : 0.0;
    current_.lastDistance = moving ? std::optional<double>(distance) : std::nullopt;
}

std::vector<LockStretch> LockTracker::finish(int64_t length) {
    for (; nextBoundary_ < boundaries_.size() && boundaries_[nextBoundary_] < length;
         ++nextBoundary_) {
        close(boundaries_[nextBoundary_]);
    }
    close(length);
    std::vector<LockStretch> stretches = std::move(done_);
    done_.clear();
    return stretches;
}

}  // namespace kx::host
