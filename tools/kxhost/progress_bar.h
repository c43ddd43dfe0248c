#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace kx::tool {

// A progress bar on a terminal, for a job that takes more than a moment: it stays hidden
// for the first half second, when the stream is not a terminal, and without a stream.
class ProgressBar {
public:
    explicit ProgressBar(std::FILE* stream);
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    ~ProgressBar();

    void update(int64_t done, int64_t total);
    // Clears the bar's line, if it was shown.
    void finish();

private:
    std::FILE* stream_;
    bool terminal_;
    bool shown_ = false;
    int lastPercent_ = -1;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace kx::tool
