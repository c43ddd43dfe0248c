#pragma once

#include <cstdint>
#include <vector>

#include "common/time_info.h"
#include "host/run/call_log.h"
#include "single_part/module_record.h"
#include "tests/support/reference_clock/reference_clock.h"

namespace kx::test {

// A clock made inside the test program, driven through its record as the host drives
// it, with a host of the test's own: every host call is logged, the time information is the
// record the test holds (or none), and the three outputs write into buffers with room
// before and after the block. With `perSample` the clock runs its per-sample generator.
class InProcessClock {
public:
    static constexpr int32_t BufferLength = 16384 + 1024;

    InProcessClock(bool perSample, float sampleRate, uint32_t startClock);
    InProcessClock(const InProcessClock&) = delete;
    InProcessClock& operator=(const InProcessClock&) = delete;
    ~InProcessClock();

    void sendEvent(const ModuleEvent& event);
    // One block at buffer indexes start to start + count - 1; the buffers are first filled
    // with NaN. The answer to the time-information request is `timeInfo` (null: none).
    void process(int32_t start, int32_t count, const TimeInfo* timeInfo);

    const std::vector<float>& buffer(int32_t pin) const {
        return buffers_[static_cast<std::size_t>(pin)];
    }
    const std::vector<host::HostCall>& calls() const { return calls_; }
    ReferenceClock::State state() const { return clock_->state(); }
    uint32_t sampleClock() const { return hostClock_; }

private:
    static int32_t KX_CDECL answer(void* record, int32_t opcode, int32_t a, int32_t b, intptr_t p,
                                   float f);
    int32_t dispatch(int32_t opcode, int32_t a = 0, int32_t b = 0, intptr_t p = 0, float f = 0.0f);

    ModuleRecord* record_ = nullptr;
    ReferenceClock* clock_ = nullptr;
    std::vector<std::vector<float>> buffers_;
    std::vector<host::HostCall> calls_;
    const TimeInfo* timeInfo_ = nullptr;
    uint32_t hostClock_;
};

}  // namespace kx::test
