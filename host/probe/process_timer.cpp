#include "host/probe/process_timer.h"

namespace kx::host {

void ProcessTimer::audioPath(AudioEntry entry, bool entering) noexcept {
    if (entry != AudioEntry::Process) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (entering) {
        start_ = now;
    } else if (durations_.size() < durations_.capacity()) {
        durations_.push_back(now - start_);
    }
}

}  // namespace kx::host
