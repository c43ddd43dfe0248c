#pragma once

#include <cstdint>
#include <memory>
#include <random>

namespace kx::bench {

// Three buffers of `length` floats that move to a new place whenever asked: each to its own
// page, at an offset drawn anew in that page (a multiple of 16 bytes, as an allocator
// aligns them). Where the buffers lie, against the objects that fill them and the stack,
// moves this machine's figures: two clocks in one process, with the same code and their
// buffers at the same offsets in their pages, took 7 % apart a block of 64 whichever ran
// first, and with the allocator's placement the same build's ratio moved by a tenth or more
// from one run to the next. Timed at a fresh placement every turn, a median covers them.
class ShiftingBuffers {
public:
    explicit ShiftingBuffers(int32_t length);

    // Draws new offsets; the buffers' earlier contents are not kept.
    void shift(std::mt19937& random) noexcept;
    float* buffer(int32_t k) const noexcept { return buffers_[k]; }

private:
    static constexpr std::size_t PageBytes = 4096;
    std::size_t regionFloats_;
    std::unique_ptr<float[]> storage_;
    float* firstPage_;
    float* buffers_[3];
};

}  // namespace kx::bench
