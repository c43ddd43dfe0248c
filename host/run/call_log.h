#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kx::host {

// One host service call as a module made it, with the host's answer.
struct HostCall {
    int32_t opcode;
    int32_t a;
    int32_t b;
    intptr_t p;
    float f;
    int32_t result;
    uint32_t sampleClock;  // the host's sample clock when the call came
};

// Every host service call of one object, in the order in which they came.
class CallLog {
public:
    // Called from inside a module's call: never throws. A call that cannot be stored is
    // counted in dropped() instead.
    void record(const HostCall& call) noexcept;

    const std::vector<HostCall>& calls() const noexcept { return calls_; }
    std::vector<HostCall> withOpcode(int32_t opcode) const;
    std::size_t count(int32_t opcode) const noexcept;
    std::size_t dropped() const noexcept { return dropped_; }
    void clear() noexcept;

private:
    std::vector<HostCall> calls_;
    std::size_t dropped_ = 0;
};

}  // namespace kx::host
