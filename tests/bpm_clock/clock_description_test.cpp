// What bpm_clock tells the host about itself, its exports, and how its dispatcher answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "single_part/interface_codes.h"
#include "single_part/module_record.h"
#include "tests/support/clock_session.h"
#include "tests/support/pe_exports.h"
#include "tests/support/plugins.h"

#if !defined(_WIN32)
#include <elf.h>

#include "host/describe/elf_symbols.h"
#endif

namespace kx::test {
namespace {

#if defined(_WIN32)
TEST(ClockLibrary, IsA32BitDllExportingOnlyMainAndImportingOnlySystemLibraries) {
    const PeFacts facts = readPe(KX_BPM_CLOCK_PATH);
    EXPECT_EQ(facts.machine, PeMachineI386);
    EXPECT_TRUE(facts.isPe32);
    EXPECT_TRUE(facts.isDll);
    EXPECT_EQ(facts.libraryName, "bpm_clock.dll");
    EXPECT_EQ(facts.exportSlots, 1U);
    EXPECT_EQ(facts.exports, (std::vector<PeExport>{{"main", 1}}));
    EXPECT_THAT(facts.importedLibraries, testing::IsSubsetOf(SystemLibraries));
    EXPECT_TRUE(std::string(KX_BPM_CLOCK_PATH).ends_with("/plugins/bpm_clock.dll"));
}
#else
TEST(ClockLibrary, IsA32BitSharedObjectExportingOnlyMain) {
    const host::ElfFacts facts = host::readElf(KX_BPM_CLOCK_PATH);
    EXPECT_TRUE(facts.is32Bit);
    EXPECT_EQ(facts.machine, EM_386);
    EXPECT_EQ(facts.type, ET_DYN);
    EXPECT_EQ(facts.soname, "bpm_clock.so");
    EXPECT_EQ(facts.exports, std::vector<std::string>{"main"});
    EXPECT_TRUE(std::string(KX_BPM_CLOCK_PATH).ends_with("/plugins/bpm_clock.so"));
}
#endif

TEST(ClockLibrary, MainMakesIndependentInstancesWithAFilledRecord) {
    host::SinglePartInstance first(bpmClock());
    host::SinglePartInstance second(bpmClock());
    ASSERT_NE(first.record(), second.record());

    const ModuleRecord& record = *first.record();
    EXPECT_EQ(record.magic, 0x835B5D5Eu);
    EXPECT_NE(record.dispatch, nullptr);
    EXPECT_NE(record.process, nullptr);
    EXPECT_NE(record.owner, nullptr);
    EXPECT_EQ(record.reserved28, 1u);
    EXPECT_EQ(record.reserved24, 0u);
    for (uint32_t word : record.reserved08) {
        EXPECT_EQ(word, 0u);
    }
    for (uint32_t word : record.reserved30) {
        EXPECT_EQ(word, 0u);
    }
}

TEST(ClockDescription, PropertiesNameTheClockAndLeaveTheHostsFields) {
    host::SinglePartInstance instance(bpmClock());
    ModuleProperties properties{};
    properties.hostField0C = 0xC0C0C0C0u;
    properties.hostField10 = 0x10101010u;
    properties.interfaceVersion = 1234;
    ASSERT_TRUE(instance.moduleProperties(properties));
    EXPECT_STREQ(properties.name, "BPM Clock");
    EXPECT_STREQ(properties.id, "Karvex BPM Clock");
    EXPECT_TRUE(std::string(properties.about).starts_with("by "));
    EXPECT_GT(std::strlen(properties.about), 3u);
    EXPECT_EQ(properties.hostField0C, 0xC0C0C0C0u);
    EXPECT_EQ(properties.hostField10, 0x10101010u);
    EXPECT_EQ(properties.interfaceVersion, 1234);
}

PinDescriptor filledWithMarks() {
    PinDescriptor descriptor;
    std::memset(&descriptor, 0xA5, sizeof descriptor);
    return descriptor;
}

TEST(ClockDescription, FourPinsAsTheHostShowsThem) {
    host::SinglePartInstance instance(bpmClock());
    const char* names[] = {"Pulse Out", "Tempo Out", "Transport Run", "Pulse Divide"};
    const PinDescriptor marks = filledWithMarks();
    for (int32_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        PinDescriptor descriptor = marks;
        ASSERT_TRUE(instance.pinDescriptor(index, descriptor));
        EXPECT_STREQ(descriptor.name, names[index]);
        EXPECT_NE(descriptor.variable, nullptr);
        EXPECT_EQ(descriptor.flags, marks.flags);  // written for no pin
        EXPECT_EQ(descriptor.reserved, marks.reserved);
        if (index < 3) {
            EXPECT_EQ(descriptor.direction, PinDirection::Output);
            EXPECT_EQ(descriptor.datatype, PinDatatype::Audio);
            EXPECT_EQ(descriptor.defaultValue, marks.defaultValue);
            EXPECT_EQ(descriptor.datatypeExtra, marks.datatypeExtra);
        } else {
            EXPECT_EQ(descriptor.direction, PinDirection::Input);
            EXPECT_EQ(descriptor.datatype, PinDatatype::Enumeration);
            EXPECT_STREQ(descriptor.defaultValue, "4");
            EXPECT_STREQ(descriptor.datatypeExtra, "1=1,2=2,3=3,4=4,8=8,12=12,16=16,24=24");
        }
    }
}

TEST(ClockDescription, IndexesOutsideThePinsAnswerFalseAndWriteNothing) {
    host::SinglePartInstance instance(bpmClock());
    for (int32_t index : {4, 5, -1, INT32_MIN}) {
        PinDescriptor descriptor = filledWithMarks();
        EXPECT_FALSE(instance.pinDescriptor(index, descriptor)) << index;
        const PinDescriptor marks = filledWithMarks();
        EXPECT_EQ(std::memcmp(&descriptor, &marks, sizeof descriptor), 0) << index;
    }
}

TEST(ClockDispatcher, AnswersByOpcode) {
    host::SinglePartInstance instance(bpmClock());
    EXPECT_EQ(instance.dispatch(ModuleOpcode::QueueEmpty), 1);
    for (int32_t opcode : {11, 12, 100, -1}) {
        EXPECT_EQ(instance.dispatch(opcode), 0) << opcode;
    }
    EXPECT_EQ(instance.dispatch(ModuleOpcode::Dispatch4, 0, 0, 1), 0);
    EXPECT_EQ(instance.dispatch(ModuleOpcode::Dispatch5, 0, 0, 1), 0);
    instance.open();
    EXPECT_EQ(instance.dispatch(ModuleOpcode::ResyncClock), 0);
    instance.setPin(PulseDivide, 8, instance.sampleClock() + 5000);
    EXPECT_EQ(instance.dispatch(ModuleOpcode::QueueEmpty), 0);
    EXPECT_EQ(instance.dispatch(ModuleOpcode::Close), 1);
    EXPECT_TRUE(instance.closed());
}

}  // namespace
}  // namespace kx::test
