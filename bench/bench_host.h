#pragma once

#include <cstdint>
#include <vector>

#include "bpm_clock/bpm_clock.h"
#include "common/time_info.h"
#include "single_part/module_event.h"
#include "single_part/module_record.h"
#include "tests/support/reference_clock/reference_clock.h"

namespace kx::bench {

// Clocks made in the benchmark program, with a host reduced to what the audio path needs:
// it answers the time request with its one record, the sample clock and the pin count, and
// does nothing else (no log, no NaN fill, no lookup: every instance shares the one
// transport). Each instance has buffers of its own. One host at a time.
class BenchHost {
public:
    struct Settings {
        float sampleRate = 44100.0f;
        int32_t blockSize = 1024;
        int16_t divide = 4;
        bool playing = false;
        double tempo = 120.0;
        bool perSample = false;  // make reference clocks running their per-sample generator
        int32_t instances = 1;
        bool openNow = true;  // false: the buffers only, until open()
    };

    explicit BenchHost(const Settings& settings);
    BenchHost(const BenchHost&) = delete;
    BenchHost& operator=(const BenchHost&) = delete;
    ~BenchHost();

    // Makes and opens the instances, as the host does: sample rate, block size, the
    // buffers, open, then the divide's event.
    void open();

    ModuleRecord* record(int32_t instance = 0) noexcept;
    bpm_clock::BpmClock& clock(int32_t instance = 0) noexcept;
    // The instance as its reference clock (perSample only).
    test::ReferenceClock& reference(int32_t instance = 0) noexcept;

    // Points the instance's three outputs at other buffers of the block's length, as a host
    // may between blocks.
    void placeOutputs(float* pulse, float* tempo, float* transport, int32_t instance = 0) noexcept;

    // Hands an event over with the dispatcher, as the host does.
    void sendEvent(const ModuleEvent& event, int32_t instance = 0) noexcept;
    // One block through the process entry of every instance in turn; then the host's clock
    // and beat move on.
    void process(int32_t count) noexcept;
    // The host's clock and beat move on by a block that the caller ran itself.
    void advance(int32_t count) noexcept;
    uint32_t sampleClock() const noexcept { return hostClock_; }

private:
    static int32_t KX_CDECL answer(void* record, int32_t opcode, int32_t a, int32_t b, intptr_t p,
                                   float f);

    Settings settings_;
    std::vector<ModuleRecord*> records_;
    std::vector<float> buffers_;          // three per instance, one after the other
    std::vector<void*> outputVariables_;  // where each instance's three outputs are stored
    TimeInfo info_{};
    double beatsPerSample_;
    uint32_t hostClock_ = 0;
};

// A process entry that does nothing: what a call of the host's costs by itself.
void KX_CDECL emptyProcess(ModuleRecord* record, int32_t start, int32_t count) noexcept;

// The program's resident memory in bytes.
long residentBytes();

}  // namespace kx::bench
