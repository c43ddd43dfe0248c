// The clock entered through its dispatcher and process entries with the stack misaligned, as
// a host that keeps only 4-byte alignment enters it: a whole session must run and give what
// an aligned one gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "bpm_clock/clock_pins.h"
#include "common/module_properties.h"
#include "host/probe/misaligned_calls.h"
#include "host/run/call_log.h"
#include "host/run/single_part_host.h"
#include "single_part/interface_codes.h"
#include "tests/alignment/misaligned_entry.h"
#include "tests/support/plugins.h"

namespace kx::test {
namespace {

constexpr int32_t BlockSize = 64;
constexpr int32_t Blocks = 24;
constexpr float SampleRate = 4800.0f;  // 120 beats per minute: a beat every 2400 samples

// What one session produced: every output sample of every block, the host services in the
// order the clock asked for them, and the dispatcher's answers.
struct ClockRun {
    std::vector<float> pulse;
    std::vector<float> tempo;
    std::vector<float> run;
    std::vector<int32_t> services;
    std::vector<int32_t> answers;
};

ClockRun runClockSession(unsigned misalignment) {
    ClockRun result;
    host::SinglePartInstance instance(bpmClock());
    const host::MisalignedCalls misaligned(instance, misalignment);
    const auto dispatch = [&](int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) {
        result.answers.push_back(instance.dispatch(opcode, a, b, p, f));
    };

    ModuleProperties properties{};
    dispatch(ModuleOpcode::GetModuleProperties, 0, 0, reinterpret_cast<intptr_t>(&properties),
             0.0f);
    instance.setSampleRate(SampleRate);
    instance.setBlockSize(BlockSize);
    instance.transport().setTempo(120.0);
    instance.transport().start();
    instance.open();

    // Pulse Divide at its default, then 8 in the middle of block 10.
    instance.setPinNow(bpm_clock::Pin::PulseDivide, 4);
    dispatch(ModuleOpcode::QueueEmpty, 0, 0, 0, 0.0f);
    for (int32_t block = 0; block < Blocks; ++block) {
        if (block == 10) {
            instance.setPin(bpm_clock::Pin::PulseDivide, 8, instance.sampleClock() + 17);
        }
        instance.process(0, BlockSize);
        for (const auto& [pin, samples] : {std::pair{0, &result.pulse}, std::pair{1, &result.tempo},
                                           std::pair{2, &result.run}}) {
            const auto written = instance.output(pin);
            samples->insert(samples->end(), written.begin(), written.end());
        }
    }
    dispatch(ModuleOpcode::QueueEmpty, 0, 0, 0, 0.0f);
    dispatch(ModuleOpcode::Close, 0, 0, 0, 0.0f);
    for (const host::HostCall& call : instance.log().calls()) {
        result.services.push_back(call.opcode);
    }
    return result;
}

int risingEdges(const std::vector<float>& pulse) {
    int edges = 0;
    float previous = 0.0f;
    for (const float sample : pulse) {
        edges += (previous == 0.0f && sample == 0.5f) ? 1 : 0;
        previous = sample;
    }
    return edges;
}

// The session that the misaligned ones are compared with is a real one: a playing clock at
// 120 beats per minute, four then eight pulses per beat, over 1536 samples (0.64 beats).
TEST(ClockMisaligned, TheAlignedSessionRunsTheClock) {
    const ClockRun aligned = runClockSession(0);
    ASSERT_EQ(aligned.pulse.size(), static_cast<std::size_t>(BlockSize * Blocks));
    EXPECT_GT(risingEdges(aligned.pulse), 2);
    EXPECT_EQ(aligned.tempo.back(), 12.0f);
    EXPECT_EQ(aligned.run.back(), 1.0f);
    EXPECT_EQ(aligned.answers.back(), 1) << "close answers 1";
}

class ClockMisalignedBy : public testing::TestWithParam<unsigned> {};

TEST_P(ClockMisalignedBy, WholeSessionGivesWhatAnAlignedOneGives) {
    const ClockRun aligned = runClockSession(0);
    const ClockRun run = runClockSession(GetParam());
    EXPECT_EQ(run.answers, aligned.answers);
    EXPECT_EQ(run.services, aligned.services);
    EXPECT_EQ(run.pulse, aligned.pulse);
    EXPECT_EQ(run.tempo, aligned.tempo);
    EXPECT_EQ(run.run, aligned.run);
}

INSTANTIATE_TEST_SUITE_P(Stack, ClockMisalignedBy, testing::ValuesIn(MisalignedBy),
                         misalignmentName);

}  // namespace
}  // namespace kx::test
