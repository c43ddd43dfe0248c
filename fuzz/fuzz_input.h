#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include "host/validate/special_values.h"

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
        const uint8_t pick = byte();
        if (pick < std::size(host::SpecialIntegers)) {
            return host::SpecialIntegers[pick];
        }
        return pick < 128 ? static_cast<int8_t>(byte()) : std::bit_cast<int32_t>(word32());
    }
    float real() noexcept {
        const uint8_t pick = byte();
        if (pick < 128) {
            return pick % 2 == 0 ? host::SpecialFloats[(pick / 2) % std::size(host::SpecialFloats)]
                                 : 44100.0f;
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
