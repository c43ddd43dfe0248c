// The editor-side base: its record, dispatch table, the shared pin accessor and the pin
// operations, through the split probe module and the reference host.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "host/probe/service_answers.h"
#include "host/probe/unterminated_wide_texts.h"
#include "split/interface_codes.h"
#include "tests/support/split_session.h"

namespace kx::test {
namespace {

using namespace splitprobe;

std::vector<PinDescriptor> threePins() {
    std::vector<PinDescriptor> pins(3);
    pins[0].datatype = PinDatatype::Float;
    pins[1].datatype = PinDatatype::Boolean;
    pins[2].datatype = PinDatatype::Float;
    return pins;
}

EditorCommand request(int32_t operation, int32_t pin = 0, int32_t integer = 0, float value = 0.0f,
                      const char* text = nullptr) {
    EditorCommand command{};
    command.operation = operation;
    command.pin = pin;
    command.integer = integer;
    command.value = value;
    command.text = text;
    return command;
}

// An editor probe over a host store of three pins: a float, a boolean and a float.
class Editor : public testing::Test {
protected:
    host::SplitPinStore store{threePins()};
    host::SplitEditor editor{splitProbe(), store};
};

TEST(EditorRecord, IsFilledByTheConstructor) {
    host::SplitPinStore store;
    host::SplitEditor editor(splitProbe(), store, {.hostData = 0xCAFEu});
    const EditorRecord& record = *editor.record();
    EXPECT_EQ(record.magic, 0x4B58504Du);
    EXPECT_EQ(record.version, 1u);
    EXPECT_NE(record.dispatch, nullptr);
    EXPECT_EQ(record.hostData, 0xCAFEu);
    EXPECT_NE(record.owner, nullptr);
    for (uint32_t word : record.reserved) {
        EXPECT_EQ(word, 0u);
    }
}

TEST_F(Editor, OpenRestoresOnlyWhenAIsExactlyOne) {
    const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {0, 0}, {2, 0}, {0x101, 0}, {-1, 0}};
    for (const auto& [a, restore] : cases) {
        editor.log().clear();
        EXPECT_EQ(editor.dispatch(EditorOpcode::Open, a), 0);
        const auto opens = editor.log().withOpcode(EditorOpen);
        ASSERT_EQ(opens.size(), 1u) << a;
        EXPECT_EQ(opens[0].b, restore) << a;
    }
}

struct DispatchCase {
    int32_t opcode;
    // What the handler reported: its arguments as a, b, p, f.
    int32_t a;
    int32_t b;
    intptr_t p;
    float f;
};

TEST_F(Editor, EachOpcodeReachesItsHandlerWithItsArguments) {
    // Every call passes a = 11, b = 22, p = 33, f = 4.5.
    const DispatchCase cases[] = {
        {2, 11, 0, 33, 0.0f},  {3, 11, 22, 33, 4.5f}, {4, 11, 22, 33, 4.5f},
        {5, 11, 22, 33, 4.5f}, {6, 22, 11, 33, 0.0f},  // b first
        {8, 0, 0, 33, 0.0f},   {9, 0, 0, 33, 0.0f},   {10, 0, 0, 0, 0.0f},
        {11, 11, 0, 0, 0.0f},  {12, 11, 0, 0, 0.0f},
    };
    for (const DispatchCase& expected : cases) {
        SCOPED_TRACE(expected.opcode);
        editor.log().clear();
        EXPECT_EQ(editor.dispatch(expected.opcode, 11, 22, 33, 4.5f), 0);
        ASSERT_EQ(editor.log().calls().size(), 1u);
        const host::HostCall& call = editor.log().calls()[0];
        EXPECT_EQ(call.opcode, EditorHandler + expected.opcode);
        EXPECT_EQ(call.a, expected.a);
        EXPECT_EQ(call.b, expected.b);
        EXPECT_EQ(call.p, expected.p);
        EXPECT_EQ(call.f, expected.f);
    }
}

TEST_F(Editor, Opcode10AnswersTheHandlersTruthAsOneOrZero) {
    EXPECT_EQ(editor.dispatch(EditorOpcode::Dispatch10), 0);
    run(editor, request(EditorOperation::SetDispatch10, 0, 0x100));
    EXPECT_EQ(editor.dispatch(EditorOpcode::Dispatch10), 1);
}

TEST_F(Editor, OpcodesOutsideTheTableAnswerZeroAndCallNothing) {
    for (int32_t opcode : {13, 14, 100, -1, INT_MIN}) {
        EXPECT_EQ(editor.dispatch(opcode, 1, 1, 1, 1.0f), 0) << opcode;
    }
    EXPECT_TRUE(editor.log().calls().empty());
}

TEST_F(Editor, CloseAnswersOneAfterTheModulesClose) {
    EXPECT_EQ(editor.dispatch(EditorOpcode::Close), 1);
    EXPECT_TRUE(editor.closed());
    EXPECT_EQ(opcodesOf(editor.log()), std::vector<int32_t>{EditorClose});
}

TEST_F(Editor, TheSharedAccessorIsReAimedAndAPinChangeBringsItsOwn) {
    const EditorCommand aimed = run(editor, request(EditorOperation::AimTwice, 3, 5));
    EXPECT_EQ(aimed.sameAccessor, 1);
    EXPECT_EQ(aimed.firstIndex, 5);
    EXPECT_EQ(aimed.secondIndex, 5);

    editor.log().clear();
    editor.notifyPinChange(9);
    const auto changes = editor.log().withOpcode(EditorPinChange);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].a, 9);
    EXPECT_EQ(changes[0].b, 5);  // the shared accessor was left as it was
    EXPECT_EQ(changes[0].p, 0);  // and was not the one handed over

    // Every editor object of the library aims the same accessor.
    host::SplitPinStore otherStore;
    host::SplitEditor other(splitProbe(), otherStore);
    const EditorCommand otherAimed = run(other, request(EditorOperation::AimTwice, 1, 2));
    EXPECT_EQ(otherAimed.accessor, aimed.accessor);
}

TEST_F(Editor, BooleansTravelInBAndFloatsInF) {
    run(editor, request(EditorOperation::SetBool, 1, 1));
    EXPECT_TRUE(store.boolValue(1));
    run(editor, request(EditorOperation::SetFloat, 0, 0, 1.0f));
    EXPECT_EQ(store.floatValue(0), 1.0f);
    run(editor, request(EditorOperation::SetBool, 1, 0));
    EXPECT_FALSE(store.boolValue(1));

    const auto writes = editor.log().withOpcode(EditorService::SetValue);
    ASSERT_EQ(writes.size(), 3u);
    const int32_t expectedB[] = {1, 0, 0};
    const float expectedF[] = {0.0f, 1.0f, 0.0f};
    for (std::size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(writes[i].b, expectedB[i]);
        EXPECT_EQ(writes[i].f, expectedF[i]);
        EXPECT_EQ(writes[i].p, 0);
    }
}

TEST_F(Editor, ReadsTakeTheWholeWordTheHostWrites) {
    store.setWord(1, 0x12345678);
    store.setFloat(2, -2.5f);
    EXPECT_EQ(run(editor, request(EditorOperation::GetInt, 1)).result, 0x12345678);
    EXPECT_EQ(run(editor, request(EditorOperation::GetFloat, 2)).floatResult, -2.5f);
    store.setWord(2, std::bit_cast<int32_t>(std::nanf("")));
    EXPECT_TRUE(std::isnan(run(editor, request(EditorOperation::GetFloat, 2)).floatResult));
    for (const host::HostCall& read : editor.log().withOpcode(EditorService::GetValue)) {
        EXPECT_NE(read.p, 0);
        EXPECT_EQ(read.b, 0);
    }
}

TEST_F(Editor, TheHostsResultsArePassedOn) {
    host::ServiceAnswers answers(editor);
    answers.set(EditorService::SetValue, 7);
    EXPECT_EQ(run(editor, request(EditorOperation::SetFloat, 0, 0, 0.5f)).result, 7);
    EXPECT_EQ(run(editor, request(EditorOperation::SetBool, 1, 1)).result, 7);

    answers.set(EditorService::Service8, 42);
    static const char third[] = "third";
    EXPECT_EQ(run(editor, request(EditorOperation::Service8, 3, 4, 0.0f, third)).result, 42);
    const auto service8 = editor.log().withOpcode(EditorService::Service8);
    ASSERT_EQ(service8.size(), 1u);
    EXPECT_EQ(service8[0].a, 3);
    EXPECT_EQ(service8[0].b, 4);
    EXPECT_EQ(service8[0].p, reinterpret_cast<intptr_t>(third));

    answers.set(EditorService::Service18, -18);
    answers.set(EditorService::Service19, 19);
    EXPECT_EQ(run(editor, request(EditorOperation::Service18, 0, 180)).result, -18);
    EXPECT_EQ(run(editor, request(EditorOperation::Service19, 0, 190)).result, 19);
    for (int32_t service : {EditorService::Service18, EditorService::Service19}) {
        const auto calls = editor.log().withOpcode(service);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].a, 0);
        EXPECT_EQ(calls[0].b, 0);
        EXPECT_EQ(calls[0].p, service * 10);
    }
    for (const auto& [answer, truth] : {std::pair{5, 1}, std::pair{-1, 1}, std::pair{0, 0}}) {
        answers.set(EditorService::Service20, answer);
        EXPECT_EQ(run(editor, request(EditorOperation::Service20, 0, 200)).result, truth) << answer;
    }
}

// --- texts ------------------------------------------------------------------------------

TEST_F(Editor, SetTextPassesTheCharactersAndNeverNull) {
    EXPECT_EQ(run(editor, request(EditorOperation::SetText, 2, 0, 0.0f, "Grüße")).result, 1);
    EXPECT_EQ(store.text(2), "Grüße");
    for (const char* text : {"", static_cast<const char*>(nullptr)}) {
        editor.log().clear();
        run(editor, request(EditorOperation::SetText, 2, 0, 0.0f, text));
        const auto calls = editor.log().withOpcode(EditorService::SetText);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].a, 2);
        ASSERT_NE(calls[0].p, 0);
        EXPECT_EQ(*reinterpret_cast<const char*>(calls[0].p), '\0');
        EXPECT_EQ(store.text(2), "");
    }
}

TEST_F(Editor, GetTextCopiesTheHostsText) {
    host::ServiceAnswers answers(editor);
    store.setText(0, "Panel label");
    EditorCommand copied = run(editor, request(EditorOperation::GetText, 0));
    EXPECT_EQ(copied.textLength, 11);
    EXPECT_STREQ(copied.textResult, "Panel label");

    copied = run(editor, request(EditorOperation::GetText, 1));  // an empty text
    EXPECT_EQ(copied.textLength, 0);
    EXPECT_STREQ(copied.textResult, "");

    answers.set(EditorService::GetText, 0);  // a host that gives no text
    copied = run(editor, request(EditorOperation::GetText, 0));
    EXPECT_EQ(copied.textLength, 0);
}

TEST_F(Editor, GetWideTextAsksForTheLengthThenTheText) {
    store.setWideText(2, u"Schalter Ä");
    const EditorCommand copied = run(editor, request(EditorOperation::GetWideText, 2));
    EXPECT_EQ(copied.wideLength, 10);
    EXPECT_EQ(std::u16string(copied.wideResult), u"Schalter Ä");

    const auto calls = editor.log().withOpcode(EditorService::GetWideText);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].a, 2);
    EXPECT_EQ(calls[0].b, 0);
    EXPECT_EQ(calls[0].p, 0);
    EXPECT_EQ(calls[1].a, 2);
    EXPECT_EQ(calls[1].b, 11);  // the terminator included
    EXPECT_NE(calls[1].p, 0);

    store.setWideText(2, u"");
    EXPECT_EQ(run(editor, request(EditorOperation::GetWideText, 2)).wideLength, 0);
}

TEST_F(Editor, AWideLengthThatIsNoneOrCannotBeHadGivesAnEmptyText) {
    host::ServiceAnswers answers(editor);
    store.setWideText(0, u"text");
    for (int32_t length : {0, -5, INT_MIN, 0x7FFFFFF0, 0x7FFFFFFF}) {
        SCOPED_TRACE(length);
        editor.log().clear();
        answers.set(EditorService::GetWideText, length);
        EXPECT_EQ(run(editor, request(EditorOperation::GetWideText, 0)).wideLength, 0);
        EXPECT_EQ(editor.log().count(EditorService::GetWideText), 1u);  // not asked for the text
    }
}

TEST_F(Editor, AWideTextIsNeverReadPastItsRoom) {
    host::ServiceAnswers answers(editor);
    store.setWideText(0, u"abc");
    EditorCommand copied;
    {
        const host::UnterminatedWideTexts unterminated(editor);  // fills the room, no zero
        copied = run(editor, request(EditorOperation::GetWideText, 0));
        EXPECT_EQ(copied.wideLength, 4);
        EXPECT_EQ(std::u16string(copied.wideResult), u"abc*");
    }
    answers.set(EditorService::GetWideText, 2);  // room for one character and a zero
    copied = run(editor, request(EditorOperation::GetWideText, 0));
    EXPECT_EQ(std::u16string(copied.wideResult), u"a");
}

TEST(EditorWithoutCallback, EveryAccessAnswersZeroOrNothing) {
    host::SplitPinStore store(threePins());
    host::SplitEditor editor(splitProbe(), store, {.withCallback = false});
    editor.open(true);
    const int32_t operations[] = {EditorOperation::GetInt,    EditorOperation::SetFloat,
                                  EditorOperation::SetBool,   EditorOperation::SetText,
                                  EditorOperation::Service8,  EditorOperation::Service18,
                                  EditorOperation::Service19, EditorOperation::Service20};
    for (int32_t operation : operations) {
        EditorCommand command = request(operation, 0, 1, 1.0f, "text");
        command.result = -99;
        EXPECT_EQ(run(editor, command).result, 0) << operation;
    }
    EditorCommand reads = request(EditorOperation::GetFloat);
    reads.floatResult = -99.0f;
    EXPECT_EQ(run(editor, reads).floatResult, 0.0f);
    reads = request(EditorOperation::GetText);
    reads.textLength = -99;
    EXPECT_EQ(run(editor, reads).textLength, 0);
    reads = request(EditorOperation::GetWideText);
    reads.wideLength = -99;
    EXPECT_EQ(run(editor, reads).wideLength, 0);
    editor.notifyPinChange(0);
    EXPECT_TRUE(editor.log().calls().empty());
    EXPECT_EQ(editor.dispatch(EditorOpcode::Close), 1);
}

}  // namespace
}  // namespace kx::test
