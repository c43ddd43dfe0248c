#include "tools/kxhost/system_reason.h"

#include <cctype>
#include <system_error>

namespace kx::tool {

std::string systemReason(int error) {
    std::string text = std::generic_category().message(error);
    if (!text.empty()) {
        text.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(text.front())));
    }
    return text;
}

}  // namespace kx::tool
