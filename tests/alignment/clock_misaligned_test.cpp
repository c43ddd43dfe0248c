// The clock entered through every entry with the stack misaligned, as a host that keeps
// only 4-byte alignment enters it: a whole session must run and give what an aligned one
// gives.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bpm_clock/clock_pins.h"
#include "common/host_callback.h"
#include "common/module_properties.h"
#include "common/pin_descriptor.h"
#include "common/time_info.h"
#include "host/run/single_part_host.h"
#include "single_part/interface_codes.h"
#include "single_part/module_event.h"
#include "single_part/module_record.h"
#include "tests/alignment/misaligned_entry.h"
#include "tests/support/plugins.h"

namespace kx::test {
namespace {

constexpr int32_t BlockSize = 64;
constexpr int32_t Blocks = 24;
constexpr float SampleRate = 4800.0f;  // 120 beats per minute: a beat every 2400 samples

// What one session produced: every output sample of every block, and the host services in
// the order the clock asked for them.
struct ClockRun {
    std::vector<float> pulse;
    std::vector<float> tempo;
    std::vector<float> run;
    std::vector<int32_t> services;
    std::vector<uint32_t> answers;  // of the dispatcher calls, in order
};

// The host's side of the session: answers the few services the clock asks for.
struct ClockHost {
    ClockRun* run = nullptr;
    uint32_t clock = 0;
    TimeInfo time{};
};
ClockHost* activeHost = nullptr;

KX_TEST_HOST_ENTRY int32_t KX_CDECL answerClock(void* /*record*/, int32_t opcode, int32_t /*a*/,
                                                int32_t /*b*/, intptr_t /*p*/,
                                                float /*f*/) noexcept {
    activeHost->run->services.push_back(opcode);
    switch (opcode) {
    case ModuleService::SampleClock:
        return static_cast<int32_t>(activeHost->clock);
    case ModuleService::TimeInfo:
        return static_cast<int32_t>(reinterpret_cast<intptr_t>(&activeHost->time));
    case ModuleService::PinCount:
        return 4;
    default:
        return 0;
    }
}

ClockRun runClockSession(unsigned misalignment) {
    ClockRun result;
    ClockHost host;
    host.run = &result;
    host.time.tempo = 120.0;
    host.time.flags = TimeInfoFlags::TransportPlaying;
    activeHost = &host;

    const auto main = bpmClock().mainEntry();
    auto* record = reinterpret_cast<ModuleRecord*>(
        enter(main, misalignment, static_cast<HostCallback>(&answerClock)));
    EXPECT_NE(record, nullptr);
    if (record == nullptr) {
        return result;
    }
    const auto dispatch = [&](int32_t opcode, int32_t a, int32_t b, const void* p, float f) {
        result.answers.push_back(enter(record->dispatch, misalignment, record, opcode, a, b, p, f));
    };

    ModuleProperties properties{};
    dispatch(ModuleOpcode::GetModuleProperties, 0, 0, &properties, 0.0f);
    std::array<PinDescriptor, 5> pins{};
    for (int32_t index = 0; index < 5; ++index) {
        dispatch(ModuleOpcode::GetPinDescriptor, index, 0, &pins[static_cast<std::size_t>(index)],
                 0.0f);
    }
    dispatch(ModuleOpcode::SetSampleRate, 0, 0, nullptr, SampleRate);
    dispatch(ModuleOpcode::SetBlockSize, 0, BlockSize, nullptr, 0.0f);
    dispatch(ModuleOpcode::Open, 0, 0, nullptr, 0.0f);

    // Pulse Divide at its default, then 8 in the middle of block 10.
    ModuleEvent initial{0, EventType::PinUpdate, 1, 4, bpm_clock::Pin::PulseDivide, nullptr};
    dispatch(ModuleOpcode::Event, 0, 0, &initial, 0.0f);
    dispatch(ModuleOpcode::QueueEmpty, 0, 0, nullptr, 0.0f);

    std::array<std::array<float, BlockSize>, 3> buffers{};
    for (std::size_t pin = 0; pin < buffers.size(); ++pin) {
        float* address = buffers[pin].data();
        std::memcpy(pins[pin].variable, &address, sizeof address);
    }
    for (int32_t block = 0; block < Blocks; ++block) {
        if (block == 10) {
            ModuleEvent change{
                host.clock + 17, EventType::PinUpdate, 1, 8, bpm_clock::Pin::PulseDivide, nullptr};
            dispatch(ModuleOpcode::Event, 0, 0, &change, 0.0f);
        }
        host.time.beatPosition = host.clock / (static_cast<double>(SampleRate) / 2.0);
        enter(record->process, misalignment, record, 0, BlockSize);
        result.pulse.insert(result.pulse.end(), buffers[0].begin(), buffers[0].end());
        result.tempo.insert(result.tempo.end(), buffers[1].begin(), buffers[1].end());
        result.run.insert(result.run.end(), buffers[2].begin(), buffers[2].end());
        host.clock += BlockSize;
    }
    dispatch(ModuleOpcode::QueueEmpty, 0, 0, nullptr, 0.0f);
    dispatch(ModuleOpcode::Close, 0, 0, nullptr, 0.0f);
    activeHost = nullptr;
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
    EXPECT_EQ(aligned.answers.back(), 1U) << "close answers 1";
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
