#pragma once

#include <array>
#include <streambuf>

namespace kx::tool {

// A stream buffer over a file descriptor that keeps the reason of its first failed write,
// so that output which fails long before the last flush (a full disk under a large table)
// is still reported with why.
class DescriptorOutput : public std::streambuf {
public:
    explicit DescriptorOutput(int descriptor) noexcept : descriptor_(descriptor) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

    // The errno of the first write that failed; 0 while none has.
    int firstError() const noexcept { return firstError_; }

protected:
    int_type overflow(int_type character) override;
    int sync() override;

private:
    bool drain() noexcept;

    int descriptor_;
    int firstError_ = 0;
    std::array<char, 8192> buffer_{};
};

}  // namespace kx::tool
