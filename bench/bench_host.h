#pragma once

#include <cstdint>
#include <vector>

#include "bpm_clock/bpm_clock.h"
#include "common/time_info.h"
#include "single_part/module_event.h"
#include "single_part/module_record.h"

namespace kx::bench {

// A BpmClock made in the benchmark program, with a host reduced to what the audio path
// needs: it answers the time request with its own record, the sample clock and the pin
// count, and does nothing else (no log, no NaN fill, no lookup). One at a time.
class BenchHost {
public:
    struct Settings {
        float sampleRate = 44100.0f;
        int32_t blockSize = 1024;
        int16_t divide = 4;
        bool playing = false;
        double tempo = 120.0;
        bool perSample = false;  // bind the per-sample generator instead
    };

    explicit BenchHost(const Settings& settings);
    BenchHost(const BenchHost&) = delete;
    BenchHost& operator=(const BenchHost&) = delete;
    ~BenchHost();

    BpmClock& clock() noexcept { return *clock_; }
    ModuleRecord* record() noexcept { return record_; }
    float* buffer(int32_t pin) noexcept { return buffers_[static_cast<std::size_t>(pin)].data(); }

    // Hands an event over with the dispatcher, as the host does.
    void sendEvent(const ModuleEvent& event) noexcept;
    // One block through the process entry; the host's clock and beat move on.
    void process(int32_t count) noexcept;
    // The host's clock and beat move on by a block that the caller ran itself.
    void advance(int32_t count) noexcept;
    uint32_t sampleClock() const noexcept { return hostClock_; }

private:
    static int32_t KX_CDECL answer(void* record, int32_t opcode, int32_t a, int32_t b, intptr_t p,
                                   float f);

    ModuleRecord* record_ = nullptr;
    BpmClock* clock_ = nullptr;
    std::vector<std::vector<float>> buffers_;
    TimeInfo info_{};
    double beatsPerSample_;
    uint32_t hostClock_ = 0;
};

}  // namespace kx::bench
