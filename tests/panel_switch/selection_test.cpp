// The switch's selection logic, driven by the reference host: every read and write the
// editor object makes, in order, and the pins it leaves.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "panel_switch/switch_pins.h"
#include "split/interface_codes.h"
#include "tests/support/split_session.h"

namespace kx::test {
namespace {

using panel_switch::Pin::panelOutput;
using panel_switch::Pin::SwitchCount;
using panel_switch::Pin::switchInput;

using Accesses = std::vector<std::string>;

// "f4=1": a float written to pin 4; "b5=0": a boolean written to pin 5.
std::string write(char kind, int pin, const char* value) {
    std::string line(1, kind);
    line += std::to_string(pin);
    line += '=';
    line += value;
    return line;
}

// The writes of selecting switch k, k = 0 to 5: every other switch input to 0.0, every other
// panel output to false, in ascending order, then the switch's own pair.
const Accesses SelectWrites[6] = {
    {"f2=0", "f4=0", "f6=0", "f8=0", "f10=0", "b3=0", "b5=0", "b7=0", "b9=0", "b11=0", "f0=1",
     "b1=1"},
    {"f0=0", "f4=0", "f6=0", "f8=0", "f10=0", "b1=0", "b5=0", "b7=0", "b9=0", "b11=0", "f2=1",
     "b3=1"},
    {"f0=0", "f2=0", "f6=0", "f8=0", "f10=0", "b1=0", "b3=0", "b7=0", "b9=0", "b11=0", "f4=1",
     "b5=1"},
    {"f0=0", "f2=0", "f4=0", "f8=0", "f10=0", "b1=0", "b3=0", "b5=0", "b9=0", "b11=0", "f6=1",
     "b7=1"},
    {"f0=0", "f2=0", "f4=0", "f6=0", "f10=0", "b1=0", "b3=0", "b5=0", "b7=0", "b11=0", "f8=1",
     "b9=1"},
    {"f0=0", "f2=0", "f4=0", "f6=0", "f8=0", "b1=0", "b3=0", "b5=0", "b7=0", "b9=0", "f10=1",
     "b11=1"},
};

Accesses operator+(Accesses first, const Accesses& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::string number(float value) {
    if (value == 0.0f || value == 1.0f) {
        return value == 0.0f ? "0" : "1";
    }
    return std::to_string(value);
}

class SwitchSelection : public testing::Test {
protected:
    void SetUp() override { instance.processor().open(); }

    host::SplitEditor& editor() { return instance.editor(); }
    host::SplitPinStore& pins() { return instance.pins(); }

    // The editor's pin accesses since the last call: "r<pin>" a read, "f<pin>=<value>" a
    // float write, "b<pin>=<0|1>" a boolean write. A write that passes its value in the
    // other position too is marked with "!".
    Accesses accesses() {
        Accesses lines;
        for (const host::HostCall& call : editor().log().calls()) {
            if (call.opcode == EditorService::GetValue) {
                lines.push_back(std::string("r").append(std::to_string(call.a)));
            } else if (call.opcode == EditorService::SetValue) {
                const bool isFloat = pins().datatype(call.a) == PinDatatype::Float;
                std::string line = isFloat ? write('f', call.a, number(call.f).c_str())
                                           : write('b', call.a, std::to_string(call.b).c_str());
                if ((isFloat && call.b != 0) || (!isFloat && call.f != 0.0f) || call.p != 0) {
                    line += "!";
                }
                lines.push_back(line);
            } else {
                lines.push_back(std::string("service ").append(std::to_string(call.opcode)));
            }
        }
        editor().log().clear();
        return lines;
    }

    void expectSelected(int k) {
        for (int s = 0; s < SwitchCount; ++s) {
            SCOPED_TRACE("switch " + std::to_string(s));
            EXPECT_EQ(pins().floatValue(switchInput(s)), s == k ? 1.0f : 0.0f);
            EXPECT_EQ(pins().boolValue(panelOutput(s)), s == k);
        }
    }

    host::SplitInstance instance{panelSwitch()};
};

TEST_F(SwitchSelection, OpenWithFalseResetsToTheFirstSwitchWithoutReading) {
    pins().setFloat(4, 1.0f);
    pins().setBool(5, true);
    editor().open(false);
    EXPECT_EQ(accesses(), (Accesses{"f2=0", "f4=0", "f6=0", "f8=0", "f10=0", "b3=0", "b5=0", "b7=0",
                                    "b9=0", "b11=0", "f0=1", "b1=1"}));
    expectSelected(0);
}

TEST_F(SwitchSelection, OpenWithTrueAndNothingOnTouchesEveryOutputThenSelectsTheFirst) {
    editor().open(true);
    const Accesses restore{"r1",    "b1=1",  "b1=0", "r3",   "b3=1", "b3=0", "r5",   "b5=1",
                           "b5=0",  "r7",    "b7=1", "b7=0", "r9",   "b9=1", "b9=0", "r11",
                           "b11=1", "b11=0", "r0",   "r2",   "r4",   "r6",   "r8",   "r10"};
    EXPECT_EQ(accesses(), restore + SelectWrites[0]);
    expectSelected(0);
}

TEST_F(SwitchSelection, OpenWithTrueKeepsTheLowestSwitchThatIsOn) {
    pins().setFloat(4, 1.0f);
    pins().setBool(5, true);
    pins().setFloat(8, 1.0f);
    pins().setBool(9, true);
    editor().open(true);
    const Accesses restore{"r1",   "b1=1", "b1=0",  "r3",    "b3=1", "b3=0", "r5",
                           "b5=0", "b5=1", "r7",    "b7=1",  "b7=0", "r9",   "b9=0",
                           "b9=1", "r11",  "b11=1", "b11=0", "r0",   "r2",   "r4"};
    EXPECT_EQ(accesses(), restore + SelectWrites[2]);
    expectSelected(2);  // input 8 back at 0.0, output 9 off
}

struct ThresholdCase {
    const char* name;
    float value;  // on switch input 6 (switch 3)
    bool on;
};

void PrintTo(const ThresholdCase& testCase, std::ostream* out) { *out << testCase.value; }

class SwitchThreshold : public SwitchSelection,
                        public testing::WithParamInterface<ThresholdCase> {};

TEST_P(SwitchThreshold, AnInputCountsAsOnFromOneHalf) {
    pins().setFloat(6, GetParam().value);
    editor().open(true);
    Accesses reads;
    for (const std::string& line : accesses()) {
        if (line.starts_with("r") && std::stoi(line.substr(1)) % 2 == 0) {
            reads.push_back(line);
        }
    }
    const int selected = GetParam().on ? 3 : 0;
    EXPECT_EQ(reads, GetParam().on ? (Accesses{"r0", "r2", "r4", "r6"})
                                   : (Accesses{"r0", "r2", "r4", "r6", "r8", "r10"}));
    expectSelected(selected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SwitchThreshold,
    testing::Values(ThresholdCase{"ExactlyOneHalf", 0.5f, true},
                    ThresholdCase{"JustBelow", 0.4999f, false},
                    ThresholdCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), false},
                    ThresholdCase{"Negative", -1.0f, false},
                    ThresholdCase{"Infinite", std::numeric_limits<float>::infinity(), true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SwitchSelection, AChangeOnASwitchInputSelectsIt) {
    editor().open(false);
    accesses();
    editor().userSetFloat(6, 1.0f);
    EXPECT_EQ(accesses(), (Accesses{"f0=0", "f2=0", "f4=0", "f8=0", "f10=0", "b1=0", "b3=0", "b5=0",
                                    "b9=0", "b11=0", "f6=1", "b7=1"}));
    expectSelected(3);
    editor().userSetFloat(10, 1.0f);
    EXPECT_EQ(accesses(), (Accesses{"f0=0", "f2=0", "f4=0", "f6=0", "f8=0", "b1=0", "b3=0", "b5=0",
                                    "b7=0", "b9=0", "f10=1", "b11=1"}));
    expectSelected(5);
    // The new value is not read: an input that went down selects its switch all the same.
    editor().userSetFloat(4, 0.0f);
    EXPECT_EQ(accesses(), SelectWrites[2]);
    expectSelected(2);
}

TEST_F(SwitchSelection, TheSelectedSwitchCannotBeTurnedOff) {
    editor().open(false);
    accesses();
    editor().press(0);  // its input falls to 0.0
    EXPECT_EQ(accesses(), SelectWrites[0]);
    expectSelected(0);
}

TEST_F(SwitchSelection, NoticesForOtherPinsChangeNothing) {
    editor().open(false);
    accesses();
    for (int32_t pin : {1, 11, 12, -1, 3, -2, INT_MAX, INT_MIN}) {
        editor().notifyPinChange(pin);
        EXPECT_TRUE(accesses().empty()) << pin;
    }
    expectSelected(0);
}

TEST_F(SwitchSelection, ANoticeBeforeOpenActsNormally) {
    editor().notifyPinChange(4);
    EXPECT_EQ(accesses(), SelectWrites[2]);
    expectSelected(2);
}

TEST_F(SwitchSelection, OpcodesWithoutAHandlerTouchNoPin) {
    for (int32_t opcode : {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, -1}) {
        EXPECT_EQ(editor().dispatch(opcode, 4, 1, 0, 1.0f), 0) << opcode;
    }
    EXPECT_TRUE(accesses().empty());
}

// A host that sends the notice for each of the module's own writes, from inside the write:
// every such notice arrives while the switch is answering and is ignored.
class SwitchWithEcho : public SwitchSelection,
                       public testing::WithParamInterface<host::WriteEcho> {};

TEST_P(SwitchWithEcho, WritesTheSameAsWithoutIt) {
    editor().setWriteEcho(GetParam());
    pins().setFloat(8, 1.0f);
    editor().open(true);
    const Accesses restore{"r1",    "b1=1",  "b1=0", "r3",   "b3=1", "b3=0", "r5",   "b5=1",
                           "b5=0",  "r7",    "b7=1", "b7=0", "r9",   "b9=1", "b9=0", "r11",
                           "b11=1", "b11=0", "r0",   "r2",   "r4",   "r6",   "r8"};
    EXPECT_EQ(accesses(), restore + SelectWrites[4]);
    expectSelected(4);
    const int32_t afterOpen = editor().echoedNotices();
    EXPECT_GT(afterOpen, 0);

    editor().press(2);
    EXPECT_EQ(accesses(), SelectWrites[1]);
    expectSelected(1);
    editor().press(2);  // pressed again
    EXPECT_EQ(accesses(), SelectWrites[1]);
    expectSelected(1);
    editor().press(10);
    EXPECT_EQ(accesses(), SelectWrites[5]);
    expectSelected(5);
    EXPECT_GT(editor().echoedNotices(), afterOpen);
}

}  // namespace
}  // namespace kx::test

namespace kx::host {
void PrintTo(WriteEcho echo, std::ostream* out) {
    *out << (echo == WriteEcho::Every ? "every" : "on change");
}
}  // namespace kx::host

namespace kx::test {
namespace {

INSTANTIATE_TEST_SUITE_P(Modes, SwitchWithEcho,
                         testing::Values(host::WriteEcho::Every, host::WriteEcho::OnChange),
                         [](const auto& testCase) {
                             return testCase.param == host::WriteEcho::Every ? "EveryWrite"
                                                                             : "ChangingWrites";
                         });

TEST_F(SwitchSelection, EveryOneOfTwelveEchoedNoticesIsIgnored) {
    editor().setWriteEcho(host::WriteEcho::Every);
    editor().open(false);
    EXPECT_EQ(editor().echoedNotices(), 12);
    EXPECT_EQ(accesses(), SelectWrites[0]);
}

}  // namespace
}  // namespace kx::test
