#include "tools/kxhost/pulse_sketch.h"

#include <algorithm>
#include <cmath>

namespace kx::tool {

void PulseSketch::edge(int64_t sample, float level) {
    const Step step{sample, level};
    if (recent_.size() < MostSteps) {
        recent_.push_back(step);
    } else {
        levelBeforeRecent_ = recent_[recentFirst_].level;
        recentDropped_ = true;
        recent_[recentFirst_] = step;
        recentFirst_ = (recentFirst_ + 1) % MostSteps;
    }
    for (Window& window : windows_) {
        if (sample > window.from && sample < window.to) {
            if (window.steps.size() < MostSteps) {
                window.steps.push_back(step);
            } else {
                window.thinned = true;
            }
        }
    }
}

void PulseSketch::correction(int64_t sample, double error) {
    if (correctionsSeen_++ % stride_ != 0) {
        return;
    }
    if (corrections_.size() == MostCorrections) {
        // Full: keep every other one, and from now on every other one of those to come.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < corrections_.size(); i += 2) {
            corrections_[kept++] = corrections_[i];
        }
        corrections_.resize(kept);
        stride_ *= 2;
        if ((correctionsSeen_ - 1) % stride_ != 0) {
            return;
        }
    }
    corrections_.push_back({sample, error});
}

PulseSketch::Window PulseSketch::windowFrom(int64_t at, int64_t from, int64_t to) const {
    Window window;
    window.at = at;
    window.from = from;
    window.to = to;
    window.levelBefore = levelBeforeRecent_;
    bool before = true;  // no step of the recent ones is at or after `from` yet
    for (std::size_t i = 0; i < recent_.size(); ++i) {
        const Step& step = recent_[(recentFirst_ + i) % recent_.size()];
        if (step.sample <= from) {
            window.levelBefore = step.level;
            continue;
        }
        if (before && i == 0 && recentDropped_) {
            window.thinned = true;  // its first steps went before it opened
        }
        before = false;
        if (step.sample < to && window.steps.size() < MostSteps) {
            window.steps.push_back(step);
        }
    }
    return window;
}

void PulseSketch::moment(int64_t at, double samplesPerBeat) {
    const bool start = at == 0;
    if (start ? !windows_.empty() && windows_.front().at == 0
              : windows_.size() >= mostMoments_ + 1 ||
                    std::any_of(windows_.begin(), windows_.end(),
                                [at](const Window& window) { return window.at == at; })) {
        return;
    }
    const auto beat = static_cast<int64_t>(std::llround(samplesPerBeat));
    const int64_t from = std::max<int64_t>(0, at - (start ? 0 : beat / 2));
    windows_.push_back(windowFrom(at, from, from + 2 * beat));
}

void PulseSketch::finish(int64_t length, double samplesPerBeat) {
    for (Window& window : windows_) {
        window.to = std::min(window.to, length);
    }
    const auto beat = static_cast<int64_t>(std::llround(samplesPerBeat));
    const int64_t from = std::max<int64_t>(0, length - 2 * beat);
    end_ = windowFrom(from, from, length);
}

}  // namespace kx::tool
