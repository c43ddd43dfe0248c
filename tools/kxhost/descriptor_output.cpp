#include "tools/kxhost/descriptor_output.h"

#include <unistd.h>

#include <cerrno>

namespace kx::tool {

bool DescriptorOutput::drain() noexcept {
    const char* next = pbase();
    while (next < pptr()) {
        const ssize_t written = ::write(descriptor_, next, static_cast<std::size_t>(pptr() - next));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (firstError_ == 0) {
                firstError_ = written < 0 ? errno : EIO;
            }
            setp(buffer_.data(), buffer_.data() + buffer_.size());
            return false;
        }
        next += written;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return true;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type character) {
    if (!drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(character, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(character);
        pbump(1);
    }
    return traits_type::not_eof(character);
}

int DescriptorOutput::sync() { return drain() ? 0 : -1; }

}  // namespace kx::tool
