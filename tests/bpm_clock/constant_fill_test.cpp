// The generator's run fills: every way they choose by length (string stores, aligned and
// unaligned vector stores, overlapping short stores, plain ones) must write each value of the
// run with the value's bits and nothing before or after it, at every alignment a host's
// buffer can have, 4-byte boundaries or not.
#include "bpm_clock/constant_fill.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace kx::test {
namespace {

constexpr int32_t Lengths[] = {0,  1,   2,   3,   4,   5,   7,   8,   9,   12,   15,
                               16, 17,  19,  20,  31,  32,  33,  47,  48,  63,   64,
                               65, 100, 255, 256, 257, 459, 511, 512, 513, 1000, 1027};
constexpr std::size_t Guard = 64;  // bytes on each side that no fill may touch
constexpr unsigned char Untouched = 0xA5;
// Every phase in a 64-byte cache line, and offsets off 4-byte boundaries.
constexpr int32_t LargestOffset = 67;
constexpr uintptr_t LineBytes = 64;

// A float with four different bytes, so that a store shifted by a byte cannot pass.
float distinct(uint32_t bits) { return std::bit_cast<float>(bits); }

// One buffer of `count` floats at `offset` bytes past a line boundary, between guards.
class GuardedRun {
public:
    GuardedRun(int32_t count, int32_t offset)
        : bytes_(Guard + static_cast<std::size_t>(LargestOffset) + LineBytes +
                     static_cast<std::size_t>(count) * sizeof(float) + Guard,
                 Untouched),
          count_(count) {
        const auto base = reinterpret_cast<uintptr_t>(bytes_.data()) + Guard;
        const uintptr_t aligned = (base + LineBytes - 1) & ~(LineBytes - 1);
        start_ =
            aligned - reinterpret_cast<uintptr_t>(bytes_.data()) + static_cast<std::size_t>(offset);
    }

    float* out() { return reinterpret_cast<float*>(bytes_.data() + start_); }

    // The first byte that differs from a run of `value` between untouched guards, or -1.
    long firstWrongByte(float value) const {
        unsigned char pattern[sizeof(float)];
        std::memcpy(pattern, &value, sizeof value);
        const std::size_t end = start_ + static_cast<std::size_t>(count_) * sizeof(float);
        for (std::size_t i = 0; i < bytes_.size(); ++i) {
            const bool inside = i >= start_ && i < end;
            const unsigned char expected =
                inside ? pattern[(i - start_) % sizeof(float)] : Untouched;
            if (bytes_[i] != expected) {
                return static_cast<long>(i) - static_cast<long>(start_);
            }
        }
        return -1;
    }

private:
    std::vector<unsigned char> bytes_;
    int32_t count_;
    std::size_t start_ = 0;
};

// The fills by the number of buffers they write: each call fills `buffers` runs of one length.
struct FillWay {
    const char* name;
    int buffers;
    std::function<void(float* const* outs, int32_t count, const float* values)> fill;
};

TEST(ConstantFill, EveryLengthAtEveryAlignmentWritesExactlyTheRun) {
    const FillWay ways[] = {
        {"fillOne", 1,
         [](float* const* o, int32_t n, const float* v) { bpm_clock::fillOne(o[0], n, v[0]); }},
        {"fillTwo", 2,
         [](float* const* o, int32_t n, const float* v) {
             bpm_clock::fillTwo(o[0], o[1], n, v[0], v[1]);
         }},
        {"fillThree", 3,
         [](float* const* o, int32_t n, const float* v) {
             bpm_clock::fillThree(o[0], o[1], o[2], n, v[0], v[1], v[2]);
         }},
    };
    const float values[] = {distinct(0x3F102030u), distinct(0x41C50607u), distinct(0xBF8A0B0Cu)};
    for (const FillWay& way : ways) {
        for (int32_t count : Lengths) {
            for (int32_t offset = 0; offset <= LargestOffset; ++offset) {
                // Off a 4-byte boundary only vector and string stores write (a plain float
                // store there is not defined); runs of 4 and more take those alone.
                if (offset % 4 != 0 && count < 4) {
                    continue;
                }
                std::vector<GuardedRun> runs;
                for (int k = 0; k < way.buffers; ++k) {
                    runs.emplace_back(count, (offset + 4 * k) % (LargestOffset + 1));
                }
                float* outs[3] = {};
                for (int k = 0; k < way.buffers; ++k) {
                    outs[k] = runs[static_cast<std::size_t>(k)].out();
                }
                way.fill(outs, count, values);
                for (int k = 0; k < way.buffers; ++k) {
                    EXPECT_EQ(runs[static_cast<std::size_t>(k)].firstWrongByte(values[k]), -1)
                        << way.name << ", buffer " << k << ", " << count
                        << " values at byte offset " << (offset + 4 * k) % (LargestOffset + 1);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kx::test
