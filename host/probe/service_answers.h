#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "host/run/host_probe.h"
#include "host/run/probe_list.h"

namespace kx::host {

// Fixed answers that take the place of the host's own results for chosen services of one
// object. What the service does besides answering (a copy, a write) still happens.
class ServiceAnswers final : public HostProbe {
public:
    template <Probed Object>
    explicit ServiceAnswers(Object& object) : HostProbe(object.probes()) {}

    // Throws HostError for an opcode outside 0 to 31.
    void set(int32_t service, int32_t answer);

    void answered(HostCall& call) noexcept override;

private:
    std::array<std::optional<int32_t>, 32> answers_{};
};

}  // namespace kx::host
