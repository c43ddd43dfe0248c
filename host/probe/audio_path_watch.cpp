#include "host/probe/audio_path_watch.h"

namespace kx::host {

void AudioPathWatch::audioPath(AudioEntry entry, bool entering) noexcept {
    if (entering) {
        enter(realtime::watchAudioPath(entry));
    } else {
        leave();
    }
}

void AudioPathWatch::hostSide(bool entering) noexcept {
    if (entering) {
        enter(realtime::watchNothing());
    } else {
        leave();
    }
}

void AudioPathWatch::enter(int previous) noexcept {
    if (depth_ < previous_.size()) {
        previous_[depth_++] = previous;
    } else {
        ++lost_;
    }
}

void AudioPathWatch::leave() noexcept {
    if (lost_ > 0) {
        --lost_;
    } else if (depth_ > 0) {
        realtime::restore(previous_[--depth_]);
    }
}

}  // namespace kx::host
