// How the host names pin codes and flags, and reads an enumeration's choice list.
#include "host/describe/pin_codes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/describe/pin_choices.h"
#include "host/run/host_error.h"

namespace kx::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(PinCodes, NamedCodesByNameTheOthersAsNumbers) {
    EXPECT_EQ(host::datatypeName(PinDatatype::Enumeration), "Enumeration");
    EXPECT_EQ(host::datatypeName(PinDatatype::Text), "Text");
    EXPECT_EQ(host::datatypeName(PinDatatype::Boolean), "Boolean");
    EXPECT_EQ(host::datatypeName(PinDatatype::Audio), "Audio");
    EXPECT_EQ(host::datatypeName(PinDatatype::Float), "Float");
    for (int32_t unnamed : {2, 3, 7, 8, -1}) {
        EXPECT_EQ(host::datatypeName(static_cast<PinDatatype>(unnamed)), std::to_string(unnamed));
    }
    EXPECT_EQ(host::directionName(PinDirection::Input), "Input");
    EXPECT_EQ(host::directionName(PinDirection::Output), "Output");
    EXPECT_EQ(host::directionName(static_cast<PinDirection>(2)), "2");
}

TEST(PinCodes, FlagsDecodeBitByBitLowestFirst) {
    EXPECT_THAT(host::flagNames(0), IsEmpty());
    // The panel switch's inputs and outputs.
    EXPECT_THAT(host::flagNames(0x30400), ElementsAre("EditorOnly", "0x10000", "0x20000"));
    EXPECT_THAT(host::flagNames(0x20400), ElementsAre("EditorOnly", "0x20000"));
    EXPECT_THAT(host::flagNames(0x8408), ElementsAre("Repeating", "EditorOnly", "AlsoProcessing"));
    EXPECT_THAT(host::flagNames(0x80000001), ElementsAre("0x1", "0x80000000"));
}

TEST(PinChoices, ReadsTextNumberEntries) {
    const std::vector<host::PinChoice> choices =
        host::parseChoices("1=1,2=2,3=3,4=4,8=8,12=12,16=16,24=24");
    ASSERT_EQ(choices.size(), 8u);
    EXPECT_EQ(choices[4], (host::PinChoice{"8", 8}));
    EXPECT_EQ(choices[7], (host::PinChoice{"24", 24}));
    EXPECT_THAT(host::parseChoices(""), IsEmpty());
    // A text may hold its own '=': the number follows the last one.
    EXPECT_THAT(host::parseChoices("a=b=3,off=-1"),
                ElementsAre(host::PinChoice{"a=b", 3}, host::PinChoice{"off", -1}));
}

TEST(PinChoices, MalformedEntriesAreQuoted) {
    for (const char* list : {"1=1,two", "slow=", "fast=2x", "1=1,,2=2"}) {
        EXPECT_THROW(host::parseChoices(list), host::HostError) << list;
    }
    try {
        host::parseChoices("1=1,two");
    } catch (const host::HostError& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr("'two'"));
    }
}

TEST(PinChoices, FindsAnEntryByItsTextThenByItsNumber) {
    const std::vector<host::PinChoice> choices = {{"slow", 1}, {"fast", 2}, {"1", 7}};
    EXPECT_EQ(host::findChoice(choices, "fast")->number, 2);
    EXPECT_EQ(host::findChoice(choices, "1")->number, 7);  // the text wins over the number
    EXPECT_EQ(host::findChoice(choices, "2")->text, "fast");
    EXPECT_FALSE(host::findChoice(choices, "3"));
}

}  // namespace
}  // namespace kx::test
