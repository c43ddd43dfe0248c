// The single-part pin table: how open builds it from the module's descriptors and the
// host's pin count, and how input changes reach the module by datatype.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/probe/reported_pin_count.h"
#include "single_part/interface_codes.h"
#include "tests/single_part/probe_session.h"

namespace kx::test {
namespace {

struct TableEntry {
    int32_t position;
    int32_t index;
    intptr_t variableOffset;
    int32_t datatype;
};

std::vector<TableEntry> tableOf(const host::SinglePartInstance& instance) {
    std::vector<TableEntry> entries;
    for (const host::HostCall& call : probeReports(instance, probe::TableEntry)) {
        entries.push_back({call.a, call.b, call.p, static_cast<int32_t>(call.f)});
    }
    return entries;
}

TEST(PinTable, ExtraHostPinsShareTheLastDescribedPin) {
    host::SinglePartInstance instance(probeModule());
    const host::ReportedPinCount reportedCount(instance, probe::PinCount + 2);
    instance.open();
    const auto table = tableOf(instance);
    ASSERT_EQ(table.size(), 8u);
    for (int32_t position = 0; position < 8; ++position) {
        EXPECT_EQ(table[static_cast<std::size_t>(position)].position, position);
    }
    const TableEntry& last = table[probe::RawPin];
    EXPECT_EQ(last.index, probe::RawPin);
    for (std::size_t extra : {6u, 7u}) {
        EXPECT_EQ(table[extra].index, probe::RawPin);
        EXPECT_EQ(table[extra].variableOffset, last.variableOffset);
        EXPECT_EQ(table[extra].datatype, 8);
    }
    // An event for an extra pin reaches the last described pin's index.
    instance.setPinNow(7, 1);
    instance.process(0, 16);
    const auto updates = probeReports(instance, probe::PinUpdate);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].a, probe::RawPin);
}

TEST(PinTable, EveryDescribedPinIsKeptWhateverTheHostCounts) {
    for (int32_t reported : {0, 3, -5}) {
        host::SinglePartInstance instance(probeModule());
        const host::ReportedPinCount reportedCount(instance, reported);
        instance.open();
        EXPECT_EQ(tableOf(instance).size(), 6u) << reported;
    }
}

TEST(PinTable, AHostCountThatCannotBeAllocatedLeavesTheDescribedPins) {
    for (int32_t reported : {0x7FFFFFFF, 0x08000000}) {
        host::SinglePartInstance instance(probeModule());
        const host::ReportedPinCount reportedCount(instance, reported);
        instance.open();
        EXPECT_EQ(tableOf(instance).size(), 6u) << reported;
    }
}

TEST(PinTable, AModuleWithoutPinsGetsNoPinObjects) {
    host::SinglePartInstance instance(pinlessModule());
    const host::ReportedPinCount reportedCount(instance, 3);
    instance.open();
    EXPECT_TRUE(tableOf(instance).empty());
    instance.setPinNow(0, 1);
    instance.process(0, 16);
    EXPECT_TRUE(probeReports(instance, probe::PinUpdate).empty());
}

int32_t bitsOf(float value) { return std::bit_cast<int32_t>(value); }

// A module that describes more pins, or fewer, the second time the framework walks over
// them while it opens. The table keeps the first count; every pin in it is usable. Runs in
// a child, where a write past the table or a pin left without its module crashes.
struct ChangingCase {
    const char* name;
    const char* path;
    std::vector<int32_t> updated;  // the pin indexes that events to pins 0 to 3 reach
};

class ChangingDescription : public testing::TestWithParam<ChangingCase> {};

TEST_P(ChangingDescription, TheSecondWalkStaysInsideTheFirstCount) {
    const ChangingCase& param = GetParam();
    const auto inChild = [&] {
        const host::SinglePartPlugin plugin(param.path);
        std::vector<int32_t> updated;
        {
            host::SinglePartInstance instance(plugin);
            instance.open();
            for (int32_t pin = 0; pin < 4; ++pin) {
                instance.setPinNow(pin, bitsOf(1.0f));
            }
            instance.process(0, 16);
            for (const host::HostCall& call : instance.log().withOpcode(100)) {
                updated.push_back(call.a);
            }
        }
        std::_Exit(updated == param.updated ? 0 : 3);
    };
    EXPECT_EXIT(inChild(), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    MoreOrFewer, ChangingDescription,
    testing::Values(ChangingCase{"Growing", KX_GROWING_PINS_MODULE_PATH, {0, 1}},
                    ChangingCase{"Shrinking", KX_SHRINKING_PINS_MODULE_PATH, {0, 1, 2, 3}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct UpdateCase {
    const char* name;
    int32_t pin;
    int32_t value;
    intptr_t stored;  // what the pin's variable holds afterwards
};

class PinUpdate : public testing::TestWithParam<UpdateCase> {};

TEST_P(PinUpdate, StoresByDatatypeAndTellsTheModule) {
    const UpdateCase& param = GetParam();
    host::SinglePartInstance instance(probeModule());
    instance.open();
    instance.setPinNow(param.pin, param.value, PinState::ChangedOnce);
    instance.process(0, 16);
    const auto updates = probeReports(instance, probe::PinUpdate);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].a, param.pin);
    EXPECT_EQ(updates[0].b, PinState::ChangedOnce);  // the module sees the event's state
    EXPECT_EQ(updates[0].p, param.stored);
}

INSTANTIATE_TEST_SUITE_P(
    ByDatatype, PinUpdate,
    testing::Values(UpdateCase{"EnumerationLow16Bits", probe::ChoicePin, 0x12345, 0x2345},
                    UpdateCase{"EnumerationSigned", probe::ChoicePin, 0x18000, -32768},
                    UpdateCase{"BooleanNonZeroIsOne", probe::GatePin, 7, 1},
                    UpdateCase{"BooleanZero", probe::GatePin, 0, 0},
                    UpdateCase{"FloatBitsUnchanged", probe::LevelPin, bitsOf(-1.5f), bitsOf(-1.5f)},
                    UpdateCase{"TextStoresNothing", probe::LabelPin, 42, 0},
                    UpdateCase{"AudioStoresNothing", probe::SignalPin, 42, 0},
                    UpdateCase{"UnnamedStoresNothing", probe::RawPin, 42, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(PinUpdate, ATextPinPassesItsValueToTheHost) {
    host::SinglePartInstance instance(probeModule());
    instance.open();
    instance.setPinNow(probe::LabelPin, 42);
    instance.process(0, 16);
    const auto passed = instance.log().withOpcode(ModuleService::TextPinUpdate);
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0].a, probe::LabelPin);
    EXPECT_EQ(passed[0].b, 42);
}

TEST(PinUpdate, StateOneSettlesToSteadyAndStateTwoStays) {
    host::SinglePartInstance instance(probeModule());
    instance.open();
    instance.setPinNow(probe::LevelPin, bitsOf(1.0f), PinState::ChangedOnce);
    instance.setPinNow(probe::ChoicePin, 3, PinState::Changing);
    // A data event makes the probe report every pin's state as it stands afterwards.
    instance.sendEvent(ModuleEvent{instance.sampleClock(), EventType::Data, 0, 0, 0, nullptr});
    instance.process(0, 16);
    const auto states = probeReports(instance, probe::PinStates);
    ASSERT_EQ(states.size(), static_cast<std::size_t>(probe::PinCount));
    EXPECT_EQ(states[probe::LevelPin].b, PinState::Steady);
    EXPECT_EQ(states[probe::ChoicePin].b, PinState::Changing);
}

}  // namespace
}  // namespace kx::test
