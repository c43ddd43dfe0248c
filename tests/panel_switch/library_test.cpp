// What nivo_panel_switch_6 is as a library: its file, its exports, its two entries, its
// description and its twelve pins, loaded through the reference host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "split/interface_codes.h"
#include "tests/support/pe_exports.h"
#include "tests/support/split_session.h"
#include "tests/support/text_lines.h"

#if !defined(_WIN32)
#include <elf.h>

#include "host/describe/elf_symbols.h"
#endif

namespace kx::test {
namespace {

#if defined(_WIN32)
// The host finds the entries by ordinal; the plain names stand beside them, undecorated.
TEST(SwitchLibrary, IsA32BitDllExportingItsTwoEntriesByOrdinalAndImportingOnlySystemLibraries) {
    const PeFacts facts = readPe(KX_PANEL_SWITCH_PATH);
    EXPECT_EQ(facts.machine, PeMachineI386);
    EXPECT_TRUE(facts.isPe32);
    EXPECT_TRUE(facts.isDll);
    EXPECT_EQ(facts.libraryName, "nivo_panel_switch_6.kxm");
    EXPECT_EQ(facts.exportSlots, 2U);
    EXPECT_EQ(facts.exports,
              (std::vector<PeExport>{{"getModuleProperties", 1}, {"makeModule", 2}}));
    EXPECT_THAT(facts.importedLibraries, testing::IsSubsetOf(SystemLibraries));
    EXPECT_TRUE(std::string(KX_PANEL_SWITCH_PATH).ends_with("/plugins/nivo_panel_switch_6.kxm"));
}
#else
TEST(SwitchLibrary, IsA32BitSharedObjectExportingItsTwoEntries) {
    const host::ElfFacts facts = host::readElf(KX_PANEL_SWITCH_PATH);
    EXPECT_TRUE(facts.is32Bit);
    EXPECT_EQ(facts.machine, EM_386);
    EXPECT_EQ(facts.type, ET_DYN);
    EXPECT_EQ(facts.soname, "nivo_panel_switch_6.kxm");
    EXPECT_EQ(facts.exports, (std::vector<std::string>{"getModuleProperties", "makeModule"}));
    EXPECT_TRUE(std::string(KX_PANEL_SWITCH_PATH).ends_with("/plugins/nivo_panel_switch_6.kxm"));
}
#endif

ModuleProperties hostRecord() {
    static const char hostText[] = "the host's";
    ModuleProperties properties{};
    properties.name = hostText;
    properties.id = hostText;
    properties.about = hostText;
    properties.hostField0C = 0xC0C0C0C0u;
    properties.hostField10 = 0x10101010u;
    properties.interfaceVersion = 1;
    return properties;
}

TEST(SwitchLibrary, DescribesModuleZero) {
    ModuleProperties properties = hostRecord();
    ASSERT_EQ(panelSwitch().getModuleProperties(0, &properties), 1);
    EXPECT_STREQ(properties.name, "Nivo PanelSwitch 6");
    EXPECT_EQ(properties.id, properties.name);  // one constant for both
    EXPECT_EQ(properties.interfaceVersion, 2230);
    EXPECT_EQ(properties.hostField0C, 0xC0C0C0C0u);
    EXPECT_EQ(properties.hostField10, 0x10101010u);

    const std::string about = properties.about;
    EXPECT_FALSE(about.ends_with("\n"));
    const std::vector<std::string> lines = linesOf(about);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Nivo PanelSwitch 6 - v1.0.3");
    EXPECT_FALSE(lines[1].empty());
    EXPECT_EQ(lines[2], "");
    EXPECT_NE(lines[3].find("http"), std::string::npos);
    EXPECT_EQ(lines[4], "");
    EXPECT_NE(lines[5].find('@'), std::string::npos);
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7],
              "This is a six-way toggle switch, allowing only one to be on at any given moment.");
}

TEST(SwitchLibrary, ARefusedModuleStillGetsTheVersion) {
    for (int32_t index : {1, -1, INT_MAX}) {
        SCOPED_TRACE(index);
        const ModuleProperties before = hostRecord();
        ModuleProperties properties = before;
        EXPECT_EQ(panelSwitch().getModuleProperties(index, &properties), 0);
        EXPECT_EQ(properties.interfaceVersion, 2230);
        EXPECT_EQ(properties.name, before.name);
        EXPECT_EQ(properties.id, before.id);
        EXPECT_EQ(properties.about, before.about);
    }
    EXPECT_EQ(panelSwitch().getModuleProperties(0, nullptr), 0);
}

TEST(SwitchLibrary, MakesOnlyKindsOneAndTwoOfModuleZero) {
    const std::pair<int32_t, int32_t> refused[] = {{0, 0}, {0, 3}, {0, -1},
                                                   {1, 1}, {1, 2}, {-1, 1}};
    for (const auto& [index, kind] : refused) {
        EXPECT_EQ(panelSwitch().makeModule(index, kind, nullptr, 0), nullptr)
            << "index " << index << " kind " << kind;
    }
}

TEST(SwitchLibrary, MakesRecordsThatTheHostRecognises) {
    host::SplitProcessor processor(panelSwitch(), {.hostData = 0xD0D0D0D0u});
    const auto* words = reinterpret_cast<const uint32_t*>(processor.record());
    EXPECT_EQ(words[0], 0x68006A00u);
    EXPECT_EQ(words[2], 0xD0D0D0D0u);

    host::SplitPinStore store;
    host::SplitEditor editor(panelSwitch(), store, {.hostData = 0xE0E0E0E0u});
    words = reinterpret_cast<const uint32_t*>(editor.record());
    EXPECT_EQ(words[0], 0x4B58504Du);
    EXPECT_EQ(words[3], 0xE0E0E0E0u);
}

TEST(SwitchLibrary, TwoProcessingObjectsAreIndependent) {
    host::SplitProcessor first(panelSwitch());
    host::SplitProcessor second(panelSwitch());
    ASSERT_NE(first.record(), second.record());
    EXPECT_NE(first.record()->owner, second.record()->owner);
    const ObjectFunction unbound = second.record()->process;
    first.open();
    EXPECT_NE(first.record()->process, unbound);
    EXPECT_EQ(second.record()->process, unbound);
    EXPECT_TRUE(second.log().calls().empty());
}

struct PinRow {
    const char* name;
    PinDirection direction;
    PinDatatype datatype;
    uint32_t flags;
};

PinDescriptor marked() {
    PinDescriptor descriptor;
    std::memset(&descriptor, 0xA5, sizeof descriptor);
    return descriptor;
}

TEST(SwitchDescription, TwelvePinsWithFourFieldsEach) {
    const PinRow rows[] = {
        {"Switch 1", PinDirection::Input, PinDatatype::Float, 0x30400},
        {"Panel 1", PinDirection::Output, PinDatatype::Boolean, 0x20400},
        {"Switch 2", PinDirection::Input, PinDatatype::Float, 0x30400},
        {"Panel 2", PinDirection::Output, PinDatatype::Boolean, 0x20400},
        {"Switch 3", PinDirection::Input, PinDatatype::Float, 0x30400},
        {"Panel 3", PinDirection::Output, PinDatatype::Boolean, 0x20400},
        {"Switch 4", PinDirection::Input, PinDatatype::Float, 0x30400},
        {"Panel 4", PinDirection::Output, PinDatatype::Boolean, 0x20400},
        {"Switch 5", PinDirection::Input, PinDatatype::Float, 0x30400},
        {"Panel 5", PinDirection::Output, PinDatatype::Boolean, 0x20400},
        {"Switch 6", PinDirection::Input, PinDatatype::Float, 0x30400},
        {"Panel 6", PinDirection::Output, PinDatatype::Boolean, 0x20400},
    };
    host::SplitProcessor processor(panelSwitch());
    const PinDescriptor marks = marked();
    for (int32_t index = 0; index < 12; ++index) {
        SCOPED_TRACE(index);
        const PinRow& row = rows[index];
        PinDescriptor descriptor = marks;
        ASSERT_TRUE(processor.pinDescriptor(index, descriptor));
        EXPECT_STREQ(descriptor.name, row.name);
        EXPECT_EQ(descriptor.direction, row.direction);
        EXPECT_EQ(descriptor.datatype, row.datatype);
        EXPECT_EQ(descriptor.flags, row.flags);
        EXPECT_EQ(descriptor.variable, marks.variable);
        EXPECT_EQ(descriptor.defaultValue, marks.defaultValue);
        EXPECT_EQ(descriptor.datatypeExtra, marks.datatypeExtra);
        EXPECT_EQ(descriptor.reserved, marks.reserved);
    }
    for (int32_t index : {12, -1, INT_MIN}) {
        PinDescriptor descriptor = marks;
        EXPECT_FALSE(processor.pinDescriptor(index, descriptor)) << index;
        EXPECT_EQ(std::memcmp(&descriptor, &marks, sizeof descriptor), 0) << index;
    }
    EXPECT_EQ(processor.describePins().size(), 12u);
}

}  // namespace
}  // namespace kx::test
