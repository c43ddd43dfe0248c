// The single-part dispatcher and process entry, through a small test module.
#include <gtest/gtest.h>

#include <cstring>

#include "single_part/interface_codes.h"
#include "tests/single_part/probe_session.h"

namespace kx::test {
namespace {

TEST(Dispatcher, TruthValuesReachTheHostAsOneOrZero) {
    host::SinglePartInstance instance(probeModule());
    EXPECT_EQ(instance.dispatch(ModuleOpcode::Dispatch4, 0, 0, 7), 1);
    EXPECT_EQ(instance.dispatch(ModuleOpcode::Dispatch4, 0, 0, 0), 0);
    EXPECT_EQ(instance.dispatch(ModuleOpcode::Dispatch5, 0, 0, 5), 1);
    EXPECT_EQ(instance.dispatch(ModuleOpcode::Dispatch5, 0, 0, 6), 0);
    ModuleProperties properties{};
    EXPECT_EQ(instance.dispatch(ModuleOpcode::GetModuleProperties, 0, 0,
                                reinterpret_cast<intptr_t>(&properties)),
              1);
    PinDescriptor descriptor{};
    EXPECT_EQ(instance.dispatch(ModuleOpcode::GetPinDescriptor, 2, 0,
                                reinterpret_cast<intptr_t>(&descriptor)),
              1);
}

TEST(Dispatcher, WhatAModuleDoesNotHandleAnswersZero) {
    host::SinglePartInstance pinless(pinlessModule());
    ModuleProperties properties{};
    EXPECT_FALSE(pinless.moduleProperties(properties));
    for (int32_t opcode : {11, 12, 1000, -1}) {
        EXPECT_EQ(pinless.dispatch(opcode, 1, 1, 1, 1.0f), 0) << opcode;
    }
    EXPECT_EQ(pinless.dispatch(ModuleOpcode::QueueEmpty), 1);

    host::SinglePartInstance probe(probeModule());
    for (int32_t index : {probe::PinCount, -1}) {
        PinDescriptor descriptor;
        std::memset(&descriptor, 0x5A, sizeof descriptor);
        PinDescriptor untouched = descriptor;
        EXPECT_FALSE(probe.pinDescriptor(index, descriptor));
        EXPECT_EQ(std::memcmp(&descriptor, &untouched, sizeof descriptor), 0);
    }
}

TEST(Dispatcher, CloseAnswersOneAndEndsTheInstance) {
    host::SinglePartInstance instance(probeModule());
    instance.open();
    instance.setPin(probe::ChoicePin, 1, 5000);  // still queued: released with the module
    EXPECT_EQ(instance.dispatch(ModuleOpcode::Close), 1);
    EXPECT_TRUE(instance.closed());
}

TEST(Dispatcher, SettingsAreStoredAndDefaultTo44100And1024) {
    host::SinglePartInstance fresh(probeModule());
    fresh.open();
    auto settings = probeReports(fresh, probe::Settings);
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].a, 1024);
    EXPECT_EQ(settings[0].f, 44100.0f);

    host::SinglePartInstance configured(probeModule());
    configured.setSampleRate(0.0f);  // not validated: stored as given
    configured.setBlockSize(-3);
    configured.open();
    settings = probeReports(configured, probe::Settings);
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].a, -3);
    EXPECT_EQ(settings[0].f, 0.0f);
}

TEST(Dispatcher, OpenAndResyncTakeTheHostsClockAndProcessPassesTheBlock) {
    host::SinglePartInstance instance(probeModule());
    instance.setSampleClock(5000);
    instance.open();
    instance.process(8, 16);
    instance.setSampleClock(90000);
    instance.dispatch(ModuleOpcode::ResyncClock);
    instance.process(0, 4);
    const auto runs = probeReports(instance, probe::Process);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].a, 8);
    EXPECT_EQ(runs[0].b, 16);
    EXPECT_EQ(runs[0].p, 5000);
    EXPECT_EQ(runs[1].p, 90000);
}

}  // namespace
}  // namespace kx::test
