// What the host reads of a plug-in's description, and how it tells the interfaces apart.
#include "host/describe/plugin_description.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/run/host_error.h"
#include "tests/support/plugins.h"

namespace kx::test {
namespace {

using testing::HasSubstr;

TEST(PluginDescription, TheClockDescribesItselfAndItsFourPins) {
    const host::PluginDescription clock = host::describePlugin(KX_BPM_CLOCK_PATH);
    EXPECT_EQ(clock.pluginInterface, host::PluginInterface::SinglePart);
    EXPECT_EQ(clock.name, "BPM Clock");
    EXPECT_EQ(clock.id, "Karvex BPM Clock");
    EXPECT_THAT(clock.about.value_or(""), testing::StartsWith("by "));
    EXPECT_FALSE(clock.interfaceVersion);

    ASSERT_EQ(clock.pins.size(), 4u);
    const char* outputs[] = {"Pulse Out", "Tempo Out", "Transport Run"};
    for (int32_t index = 0; index < 3; ++index) {
        const host::PinDescription& pin = clock.pins[static_cast<std::size_t>(index)];
        EXPECT_EQ(pin.index, index);
        EXPECT_EQ(pin.name, outputs[index]);
        EXPECT_EQ(pin.direction, PinDirection::Output);
        EXPECT_EQ(pin.datatype, PinDatatype::Audio);
        EXPECT_FALSE(pin.defaultValue);  // left unwritten in the host's cleared record
        EXPECT_FALSE(pin.datatypeExtra);
        EXPECT_EQ(pin.flags, 0u);
    }
    const host::PinDescription& divide = clock.pins[3];
    EXPECT_EQ(divide.name, "Pulse Divide");
    EXPECT_EQ(divide.direction, PinDirection::Input);
    EXPECT_EQ(divide.datatype, PinDatatype::Enumeration);
    EXPECT_EQ(divide.defaultValue, "4");
    EXPECT_EQ(divide.datatypeExtra, "1=1,2=2,3=3,4=4,8=8,12=12,16=16,24=24");
    EXPECT_FALSE(divide.processingPin);
}

TEST(PluginDescription, UnnamedDatatypesAndMissingPropertiesPassThrough) {
    const host::PluginDescription probe = host::describePlugin(KX_PROBE_MODULE_PATH);
    ASSERT_EQ(probe.pins.size(), 6u);
    EXPECT_EQ(static_cast<int32_t>(probe.pins[5].datatype), 8);

    const host::PluginDescription pinless = host::describePlugin(KX_PINLESS_MODULE_PATH);
    EXPECT_FALSE(pinless.name);
    EXPECT_TRUE(pinless.pins.empty());
}

TEST(PluginDescription, ThePanelSwitchKeepsNoPinOnItsProcessingSide) {
    const host::PluginDescription panel = host::describePlugin(KX_PANEL_SWITCH_PATH);
    EXPECT_EQ(panel.pluginInterface, host::PluginInterface::Split);
    EXPECT_EQ(panel.name, "Nivo PanelSwitch 6");
    EXPECT_EQ(panel.id, panel.name);
    EXPECT_EQ(panel.interfaceVersion, 2230);
    ASSERT_EQ(panel.pins.size(), 12u);
    for (std::size_t index = 0; index < 12; ++index) {
        const host::PinDescription& pin = panel.pins[index];
        const bool input = index % 2 == 0;
        EXPECT_EQ(pin.name, (input ? "Switch " : "Panel ") + std::to_string(index / 2 + 1));
        EXPECT_EQ(pin.direction, input ? PinDirection::Input : PinDirection::Output);
        EXPECT_EQ(pin.datatype, input ? PinDatatype::Float : PinDatatype::Boolean);
        EXPECT_EQ(pin.flags, input ? 0x30400u : 0x20400u);
        EXPECT_FALSE(pin.processingPin) << pin.name;
    }
}

TEST(PluginDescription, ProcessingPinsFallBehindAnEditorOnlyDescriptor) {
    // Module 0 of the split probe: an editor-only descriptor before two kept ones.
    const host::PluginDescription probe = host::describePlugin(KX_SPLIT_PROBE_MODULE_PATH);
    ASSERT_EQ(probe.pins.size(), 3u);
    EXPECT_FALSE(probe.pins[0].processingPin);
    EXPECT_EQ(probe.pins[1].processingPin, 0);
    EXPECT_EQ(probe.pins[2].processingPin, 1);
}

TEST(PluginDescription, ALibraryWithoutEitherInterfaceIsNamed) {
    try {
        host::describePlugin(KX_NO_ENTRY_MODULE_PATH);
        FAIL() << "described a library without entries";
    } catch (const host::HostError& error) {
        EXPECT_THAT(error.what(), HasSubstr(KX_NO_ENTRY_MODULE_PATH));
        EXPECT_THAT(error.what(), HasSubstr("'main'"));
        EXPECT_THAT(error.what(), HasSubstr("'makeModule'"));
    }
    EXPECT_THROW(host::describePlugin("/nonexistent/plugin.so"), host::HostError);
}

}  // namespace
}  // namespace kx::test
