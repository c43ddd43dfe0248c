#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kx::fuzz {

// Reads a fuzzer's byte string as a sequence of values; past its end every value is 0, so
// that every string is a valid program.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}

    bool empty() const noexcept { return used_ >= size_; }

    uint8_t byte() noexcept { return used_ < size_ ? data_[used_++] : 0; }
    uint16_t word16() noexcept { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    uint32_t word32() noexcept {
        return static_cast<uint32_t>(word16()) | (static_cast<uint32_t>(word16()) << 16);
    }
    int32_t integer() noexcept {
        switch (byte() % 8) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 2:
            return -1;
        case 3:
            return std::numeric_limits<int32_t>::min();
        case 4:
            return std::numeric_limits<int32_t>::max();
        case 5:
            return static_cast<int8_t>(byte());
        default:
            return std::bit_cast<int32_t>(word32());
        }
    }
    float real() noexcept {
        static constexpr float Specials[] = {0.0f,
                                             -0.0f,
                                             std::numeric_limits<float>::denorm_min(),
                                             std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity(),
                                             1e30f,
                                             44100.0f};
        const uint8_t pick = byte();
        if (pick < 128) {
            return Specials[pick % 8];
        }
        return std::bit_cast<float>(word32());
    }
    double number() noexcept {
        static constexpr double Specials[] = {120.0,
                                              0.0,
                                              -1.0,
                                              1e-6,
                                              1e-38,
                                              1e9,
                                              1e39,
                                              1e44,
                                              std::numeric_limits<double>::quiet_NaN(),
                                              std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity(),
                                              std::numeric_limits<double>::denorm_min(),
                                              9007199254740992.0,
                                              1e-40,
                                              -0.0,
                                              1e-320};
        const uint8_t pick = byte();
        if (pick < 96) {
            return Specials[pick % 16];
        }
        if (pick < 192) {
            return 20.0 + static_cast<double>(word16() % 980);
        }
        const uint64_t low = word32();
        return std::bit_cast<double>(low | (static_cast<uint64_t>(word32()) << 32));
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t used_ = 0;
};

}  // namespace kx::fuzz
