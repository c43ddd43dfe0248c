#include "tools/kxhost/progress_bar.h"

#include <unistd.h>

#include <string>

namespace kx::tool {
namespace {

constexpr auto Moment = std::chrono::milliseconds(500);
constexpr int Width = 40;

}  // namespace

ProgressBar::ProgressBar(std::FILE* stream)
    : stream_(stream),
      terminal_(stream != nullptr && isatty(fileno(stream)) != 0),
      started_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(int64_t done, int64_t total) {
    if (!terminal_ || total <= 0) {
        return;
    }
    if (!shown_ && std::chrono::steady_clock::now() - started_ < Moment) {
        return;
    }
    const auto percent = static_cast<int>(done * 100 / total);
    if (percent == lastPercent_) {
        return;
    }
    lastPercent_ = percent;
    shown_ = true;
    const int filled = percent * Width / 100;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(Width - filled), '-');
    static_cast<void>(std::fprintf(stream_, "\rrendering [%s] %3d%%", bar.c_str(), percent));
    static_cast<void>(std::fflush(stream_));
}

void ProgressBar::finish() {
    if (shown_) {
        static_cast<void>(std::fprintf(stream_, "\r%*s\r", Width + 20, ""));
        static_cast<void>(std::fflush(stream_));
        shown_ = false;
    }
}

}  // namespace kx::tool
