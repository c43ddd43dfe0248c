// What the clock asks of the host and announces to it, and when.
#include <gtest/gtest.h>

#include "single_part/interface_codes.h"
#include "tests/support/clock_session.h"
#include "tests/support/plugins.h"

namespace kx::test {
namespace {

std::vector<host::HostCall> announcementsOf(host::SinglePartInstance& instance, int32_t pin) {
    std::vector<host::HostCall> calls;
    for (const host::HostCall& call : instance.log().withOpcode(ModuleService::OutputChanged)) {
        if (call.a == pin) {
            calls.push_back(call);
        }
    }
    return calls;
}

TEST(ClockAnnouncements, OpenAnnouncesPulseOutAsChangingAtTheHostsClock) {
    host::SinglePartInstance instance(bpmClock());
    instance.setSampleClock(777000);
    instance.open();
    const auto calls = instance.log().calls();
    const auto announced = instance.log().withOpcode(ModuleService::OutputChanged);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].a, PulseOut);
    EXPECT_EQ(announced[0].b, PinState::Changing);
    EXPECT_EQ(announced[0].p, 777000);
    // Open asks for the sample clock before it counts the host's pins.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].opcode, ModuleService::SampleClock);
    EXPECT_EQ(calls[1].opcode, ModuleService::PinCount);
}

TEST(ClockAnnouncements, TempoOutOnlyWhenItsSingleValueChanges) {
    ClockSession session;
    session.run(3000);
    // 120.0000001 is 12 in single precision, like 120: no announcement.
    session.transport().setTempo(120.0000001);
    session.run(6000);
    EXPECT_EQ(announcementsOf(session.instance(), TempoOut).size(), 1u);

    session.transport().setTempo(130.0);
    const uint32_t changedAt = session.instance().sampleClock();
    session.run(6000);
    const auto announced = announcementsOf(session.instance(), TempoOut);
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[1].b, PinState::ChangedOnce);
    // Stamped with the first sample of the call whose tick took the new tempo.
    EXPECT_GE(announced[1].p, static_cast<intptr_t>(changedAt));
    const auto announcedAt = static_cast<std::size_t>(announced[1].p);
    EXPECT_EQ(session.tempo[announcedAt - 1], 12.0f);
    EXPECT_EQ(session.tempo.back(), 13.0f);
    EXPECT_TRUE(announcementsOf(session.instance(), TransportRun).empty());
}

TEST(ClockHostCalls, ACallAsksTheHostOnceAtItsFirstTickAndNeverWithoutOne) {
    ClockSession session(44100.0f, 4, 8192);
    auto& log = session.instance().log();

    session.block(64);  // the tick at sample 0
    EXPECT_EQ(log.count(ModuleService::TimeInfo), 1u);
    session.block(64);  // no tick in samples 64 to 127
    EXPECT_EQ(log.count(ModuleService::TimeInfo), 1u);
    for (std::size_t i = 64; i < 128; ++i) {
        ASSERT_EQ(session.pulse[i], 0.5f);
        ASSERT_EQ(session.tempo[i], 12.0f);
        ASSERT_EQ(session.transportRun[i], 0.0f);
    }
    session.block(8192);  // three ticks, one question
    EXPECT_EQ(log.count(ModuleService::TimeInfo), 2u);
    EXPECT_EQ(session.edges.size(), 4u);

    // A block split by an event is one call per stretch, and each stretch with a tick asks.
    session.instance().setPin(PulseDivide, 4, session.instance().sampleClock() + 4000);
    session.block(8192);
    EXPECT_EQ(log.count(ModuleService::TimeInfo), 4u);
}

TEST(ClockHostCalls, TheRequestPassesTheFlagsForPositionAndTempo) {
    ClockSession session;
    session.run(64);
    const auto requests = session.instance().log().withOpcode(ModuleService::TimeInfo);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].a, 0);
    EXPECT_EQ(requests[0].b, 0x600);
    EXPECT_EQ(requests[0].p, 0);
    EXPECT_EQ(requests[0].f, 0.0f);
}

}  // namespace
}  // namespace kx::test
