// The processing side's pin table: how open walks the descriptors with the host's pin count,
// what each pin is bound to, and the services a pin makes for the module.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/probe/reported_pin_count.h"
#include "host/probe/service_answers.h"
#include "split/interface_codes.h"
#include "tests/support/split_session.h"

namespace kx::test {
namespace {

using namespace splitprobe;

struct Entry {
    int32_t position;
    int32_t index;   // -1: unbound
    intptr_t value;  // NoValue, OwnStorage, or k + 1 for descriptor k's variable
    PinDatatype datatype;

    bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& entry, std::ostream* out) {
    *out << "{" << entry.position << ", " << entry.index << ", " << entry.value << ", "
         << static_cast<int32_t>(entry.datatype) << "}";
}

std::vector<Entry> tableOf(const host::SplitProcessor& processor) {
    std::vector<Entry> entries;
    for (const host::HostCall& call : processor.log().withOpcode(TableEntry)) {
        entries.push_back({call.a, call.b, call.p, static_cast<PinDatatype>(call.f)});
    }
    return entries;
}

std::vector<int32_t> descriptorsAsked(const host::SplitProcessor& processor) {
    std::vector<int32_t> asked;
    for (const host::HostCall& call : processor.log().withOpcode(DescriptorAsked)) {
        asked.push_back(call.a);
    }
    return asked;
}

constexpr intptr_t variableOf(int32_t descriptor) { return descriptor + 1; }

constexpr PinDatatype Enumeration = PinDatatype::Enumeration;
constexpr PinDatatype Boolean = PinDatatype::Boolean;
constexpr PinDatatype Float = PinDatatype::Float;
constexpr Entry unbound(int32_t position) { return {position, -1, NoValue, Enumeration}; }

struct TableCase {
    const char* name;
    int32_t layout;
    int32_t pinCount;
    std::vector<int32_t> asked;  // the descriptor indexes open asks for, in order
    std::vector<Entry> table;
};

void PrintTo(const TableCase& testCase, std::ostream* out) { *out << testCase.name; }

class PinTable : public testing::TestWithParam<TableCase> {};

TEST_P(PinTable, WalksTheDescriptorsAndBindsTheKeptOnes) {
    const TableCase& param = GetParam();
    host::SplitProcessor processor(splitProbe(), {.moduleIndex = param.layout});
    processor.describePins();
    processor.log().clear();
    const host::ReportedPinCount reportedCount(processor, param.pinCount);
    processor.open();
    EXPECT_EQ(descriptorsAsked(processor), param.asked);
    EXPECT_EQ(tableOf(processor), param.table);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PinTable,
    testing::Values(
        // An editor-only descriptor takes no position: positions count kept descriptors.
        TableCase{"EditorOnlyBeforeTwoKept",
                  Layout::EditorOnlyFirst,
                  2,
                  {0, 1, 2, 3, 2},
                  {{0, 0, variableOf(1), Float}, {1, 1, variableOf(2), Boolean}}},
        TableCase{"RepeatingLastFillsTheHostsExtraPins",
                  Layout::RepeatingLast,
                  5,
                  {0, 1, 2, 1},
                  {{0, 0, variableOf(0), Float},
                   {1, 1, variableOf(1), Boolean},
                   {2, 2, OwnStorage, Boolean},
                   {3, 3, OwnStorage, Boolean},
                   {4, 4, OwnStorage, Boolean}}},
        TableCase{"RepeatingOnAnEditorOnlyLastRepeatsNothing",
                  Layout::RepeatingEditorOnlyLast,
                  5,
                  {0, 1, 2, 1},
                  {{0, 0, variableOf(0), Float}, unbound(1), unbound(2), unbound(3), unbound(4)}},
        TableCase{
            "RepeatingOnlyCountsOnTheLast",
            Layout::RepeatingFirst,
            4,
            {0, 1, 2, 1},
            {{0, 0, variableOf(0), Float}, {1, 1, variableOf(1), Boolean}, unbound(2), unbound(3)}},
        TableCase{"AlsoProcessingCancelsEditorOnly",
                  Layout::AlsoProcessing,
                  2,
                  {0, 1, 2, 3, 2},
                  {{0, 0, variableOf(0), Float}, {1, 1, variableOf(2), Enumeration}}},
        // Once the table is full the walk asks for one more and stops without looking.
        TableCase{"OnePinOfThreeKept",
                  Layout::ThreeKept,
                  1,
                  {0, 1, 0},
                  {{0, 0, variableOf(0), Enumeration}}},
        TableCase{"NoPinCountedAsksOnlyTheFirst", Layout::ThreeKept, 0, {0}, {}},
        TableCase{"ANegativeCountMakesNoTable", Layout::ThreeKept, -3, {0}, {}},
        // Without a variable a pin keeps its value itself, when its datatype has one.
        TableCase{"StorageByDatatype",
                  Layout::Datatypes,
                  DatatypePin::Count,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 7},
                  {{0, 0, variableOf(0), PinDatatype::Audio},
                   {1, 1, OwnStorage, PinDatatype::Audio},
                   {2, 2, OwnStorage, Enumeration},
                   {3, 3, OwnStorage, Boolean},
                   {4, 4, OwnStorage, Float},
                   {5, 5, OwnStorage, static_cast<PinDatatype>(8)},
                   {6, 6, NoValue, PinDatatype::Text},
                   {7, 7, NoValue, static_cast<PinDatatype>(7)}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(PinTable, OnlyAnAudioPinWithoutAVariableAsksForItsBuffer) {
    host::SplitProcessor processor(splitProbe(), {.moduleIndex = Layout::Datatypes});
    processor.open();
    const auto asked = processor.log().withOpcode(ProcessService::AudioBuffer);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].a, DatatypePin::Audio);
}

// The object keeps the address it asked for at open; every block size given later, by any
// way of sending opcode 3, is held at that address.
TEST(PinTable, TheAudioBufferHoldsTheBlockSizeLastGivenAtTheSameAddress) {
    host::SplitProcessor processor(splitProbe(), {.moduleIndex = Layout::Datatypes});
    processor.setBlockSize(64);
    processor.open();
    const float* const address = processor.audioBuffer(DatatypePin::Audio).data();
    for (const int32_t size : {16384, 3, 100000, 0, -5}) {
        processor.dispatch(ProcessOpcode::SetBlockSize, 0, size);
        const std::span<float> buffer = processor.audioBuffer(DatatypePin::Audio);
        EXPECT_EQ(buffer.size(), static_cast<std::size_t>(std::max(size, 1))) << size;
        EXPECT_EQ(buffer.data(), address) << size;
    }
}

TEST(PinTable, AudioValueReadsTheBufferAtTheHostsClock) {
    host::SplitProcessor processor(splitProbe(), {.moduleIndex = Layout::Datatypes});
    host::ServiceAnswers answers(processor);
    processor.open();
    const std::span<float> buffer = processor.audioBuffer(DatatypePin::Audio);
    ASSERT_GE(buffer.size(), 8u);
    for (std::size_t sample = 0; sample < buffer.size(); ++sample) {
        buffer[sample] = 0.25f + 0.5f * static_cast<float>(sample);
    }
    answers.set(ProcessService::BufferSampleClock, 1000);
    answers.set(ProcessService::SampleClock, 1005);
    processor.log().clear();
    command(processor, Command::ReadAudio, DatatypePin::Audio);

    const auto values = processor.log().withOpcode(AudioValue);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].f, 2.75f);  // the sixth sample
    // The buffer's clock is asked for first, then the current clock.
    std::vector<int32_t> services;
    for (const host::HostCall& call : processor.log().calls()) {
        if (call.opcode == ProcessService::BufferSampleClock ||
            call.opcode == ProcessService::SampleClock) {
            services.push_back(call.opcode);
            EXPECT_EQ(call.a,
                      call.opcode == ProcessService::BufferSampleClock ? DatatypePin::Audio : 0);
        }
    }
    EXPECT_EQ(services, (std::vector<int32_t>{ProcessService::BufferSampleClock,
                                              ProcessService::SampleClock}));
}

TEST(PinTable, PinServicesPassThePinsPositionNotItsDescriptorIndex) {
    host::SplitProcessor processor(splitProbe(), {.moduleIndex = Layout::EditorOnlyFirst});
    processor.open();
    processor.log().clear();
    command(processor, Command::PinServices, 0);  // descriptor 1's pin

    const auto changed = processor.log().withOpcode(ProcessService::OutputChanged);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].a, 0);
    EXPECT_EQ(changed[0].b, 1);
    EXPECT_EQ(changed[0].p, static_cast<intptr_t>(NotifyTime));
    const auto service4 = processor.log().withOpcode(ProcessService::PinService4);
    ASSERT_EQ(service4.size(), 1u);
    EXPECT_EQ(service4[0].a, 0);
    EXPECT_EQ(service4[0].b, Service4Second);
    EXPECT_EQ(service4[0].p, Service4First);
    const auto query = processor.log().withOpcode(ProcessService::PinQuery);
    ASSERT_EQ(query.size(), 1u);
    EXPECT_EQ(query[0].a, 0);
}

TEST(PinTable, ACountThatCannotBeAllocatedLeavesNoTable) {
    for (int32_t count : {0x7FFFFFFF, 0x08000000}) {
        SCOPED_TRACE(count);
        host::SplitProcessor processor(splitProbe(), {.moduleIndex = Layout::ThreeKept});
        processor.describePins();
        processor.log().clear();
        const host::ReportedPinCount reportedCount(processor, count);
        processor.open();
        EXPECT_EQ(descriptorsAsked(processor), std::vector<int32_t>{0});
        EXPECT_TRUE(tableOf(processor).empty());
        // No pin for an event to reach.
        processor.sendEvent(ProcessEvent{0, ProcessEventType::PinUpdate, 1, 0, 0, 0});
        EXPECT_TRUE(processor.log().withOpcode(PinUpdate).empty());
    }
}

}  // namespace
}  // namespace kx::test
