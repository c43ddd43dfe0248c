#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kx::host {

// Fixed answers that take the place of the host's own results for chosen services of one
// object. What the service does besides answering (a copy, a write) still happens.
class ServiceAnswers {
public:
    // Throws HostError for an opcode outside 0 to 31.
    void set(int32_t service, int32_t answer);
    int32_t apply(int32_t service, int32_t ownAnswer) const noexcept;

private:
    std::array<std::optional<int32_t>, 32> answers_{};
};

}  // namespace kx::host
