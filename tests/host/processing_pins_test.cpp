// Which descriptors of a split module the processing side keeps, and what it numbers them.
#include "host/describe/processing_pins.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kx::test {
namespace {

using testing::ElementsAre;
using testing::Optional;

TEST(ProcessingPins, EditorOnlyIsLeftOutUnlessAlsoProcessing) {
    struct Case {
        uint32_t flags;
        bool kept;
    };
    const Case cases[] = {
        {0, true},        {PinFlags::Repeating, true},
        {0x400, false},   {0x30400, false},  // the panel switch's inputs
        {0x20400, false}, {0x8400, true},
        {0x8000, true},   {0x408, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keptOnProcessingSide(c.flags), c.kept) << std::hex << c.flags;
    }
}

TEST(ProcessingPins, KeptDescriptorsAreNumberedInOrder) {
    std::vector<PinDescriptor> descriptors(4, PinDescriptor{});
    descriptors[0].flags = PinFlags::EditorOnly;
    descriptors[2].flags = PinFlags::EditorOnly | PinFlags::AlsoProcessing;
    descriptors[3].flags = PinFlags::EditorOnly | PinFlags::Repeating;
    EXPECT_THAT(host::processingPins(descriptors),
                ElementsAre(std::nullopt, Optional(0), Optional(1), std::nullopt));
    EXPECT_TRUE(host::processingPins({}).empty());
}

}  // namespace
}  // namespace kx::test
