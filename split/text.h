#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace kx {

// A zero-terminated text that the editor side copied from the host. It owns its characters,
// gets them without throwing, and is empty when they could not be had. Moves, does not copy.
template <class Char>
class BasicText {
public:
    BasicText() noexcept = default;
    BasicText(BasicText&& other) noexcept
        : chars_(std::exchange(other.chars_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    BasicText& operator=(BasicText&& other) noexcept {
        if (this != &other) {
            delete[] chars_;
            chars_ = std::exchange(other.chars_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    BasicText(const BasicText&) = delete;
    BasicText& operator=(const BasicText&) = delete;
    ~BasicText() { delete[] chars_; }

    // A copy of `length` characters; empty when the memory cannot be had.
    static BasicText copyOf(const Char* chars, std::size_t length) noexcept {
        if (length == 0 || length >= static_cast<std::size_t>(-1) / sizeof(Char)) {
            return {};
        }
        Char* copy = new (std::nothrow) Char[length + 1];
        if (copy == nullptr) {
            return {};
        }
        std::memcpy(copy, chars, length * sizeof(Char));
        copy[length] = Char{};
        return adopt(copy, length);
    }

    // Takes over characters made with new[] that hold a zero at position `length`.
    static BasicText adopt(Char* chars, std::size_t length) noexcept {
        BasicText text;
        text.chars_ = chars;
        text.size_ = chars != nullptr ? length : 0;
        return text;
    }

    const Char* chars() const noexcept { return chars_ != nullptr ? chars_ : &Terminator; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::basic_string_view<Char> view() const noexcept { return {chars(), size_}; }

private:
    static constexpr Char Terminator{};

    Char* chars_ = nullptr;
    std::size_t size_ = 0;
};

using NarrowText = BasicText<char>;
using WideText = BasicText<char16_t>;  // 16-bit characters, as the host keeps them

}  // namespace kx
