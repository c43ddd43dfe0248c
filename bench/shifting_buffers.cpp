#include "bench/shifting_buffers.h"

namespace kx::bench {

namespace {

std::size_t wholePages(std::size_t bytes, std::size_t pageBytes) {
    return (bytes + pageBytes - 1) / pageBytes * pageBytes;
}

}  // namespace

// Each buffer's region starts on a page: room to move within that page, then the buffer.
ShiftingBuffers::ShiftingBuffers(int32_t length)
    : regionFloats_(
          wholePages(PageBytes + static_cast<std::size_t>(length) * sizeof(float), PageBytes) /
          sizeof(float)),
      storage_(new float[3 * regionFloats_ + PageBytes / sizeof(float)]()),
      firstPage_(reinterpret_cast<float*>(
          (reinterpret_cast<std::uintptr_t>(storage_.get()) + PageBytes - 1) &
          ~std::uintptr_t{PageBytes - 1})),
      buffers_{firstPage_, firstPage_ + regionFloats_, firstPage_ + 2 * regionFloats_} {}

void ShiftingBuffers::shift(std::mt19937& random) noexcept {
    constexpr std::size_t StepBytes = 16;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t step = random() % (PageBytes / StepBytes);
        buffers_[k] = firstPage_ + k * regionFloats_ + step * (StepBytes / sizeof(float));
    }
}

}  // namespace kx::bench
