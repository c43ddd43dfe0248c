// The reference host's split side itself: loading, the lifecycle it enforces, and the
// pin-change notices it sends for the module's own writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/run/host_error.h"
#include "split/interface_codes.h"
#include "tests/support/load_error.h"
#include "tests/support/split_session.h"

namespace kx::test {
namespace {

using namespace splitprobe;
using testing::AllOf;
using testing::HasSubstr;

TEST(SplitHost, LoadFailuresNameTheFileAndTheReason) {
    EXPECT_THAT(loadError<host::SplitPlugin>("/nonexistent/switch.kxm"),
                AllOf(HasSubstr("/nonexistent/switch.kxm"), HasSubstr("cannot load")));
    EXPECT_THAT(loadError<host::SplitPlugin>(KX_NO_ENTRY_MODULE_PATH),
                AllOf(HasSubstr(KX_NO_ENTRY_MODULE_PATH), HasSubstr("'getModuleProperties'")));
    EXPECT_THAT(loadError<host::SplitPlugin>(KX_SPLIT_HALF_MODULE_PATH),
                AllOf(HasSubstr(KX_SPLIT_HALF_MODULE_PATH), HasSubstr("'makeModule'")));
}

// A host on Windows calls the entries by ordinal: a library whose numbers do not stand for
// the names it gives them would be called through the wrong entry.
TEST(SplitHost, EntriesWhoseOrdinalsDoNotMatchTheirNamesAreRefused) {
#if defined(_WIN32)
    EXPECT_THAT(loadError<host::SplitPlugin>(KX_SPLIT_SWAPPED_MODULE_PATH),
                AllOf(HasSubstr(KX_SPLIT_SWAPPED_MODULE_PATH), HasSubstr("ordinal 1"),
                      HasSubstr("'getModuleProperties'")));
#else
    GTEST_SKIP() << "ELF exports have names only";
#endif
}

TEST(SplitHost, RefusedModulesAndClosedObjectsAreReported) {
    EXPECT_THAT(
        [] { host::SplitProcessor processor(splitProbe(), {.moduleIndex = Layout::Count}); },
        testing::ThrowsMessage<host::HostError>(HasSubstr("made no processing object")));
    EXPECT_THAT([] { host::SplitInstance instance(splitProbe(), -1); },
                testing::ThrowsMessage<host::HostError>(HasSubstr("no module -1")));

    host::SplitProcessor processor(splitProbe());
    EXPECT_THROW(processor.process(16), host::HostError);  // not open yet
    processor.close();
    EXPECT_THROW(processor.dispatch(ProcessOpcode::Open), host::HostError);
}

TEST(SplitHost, AnInstanceSizesItsPinStoreFromTheDescriptors) {
    host::SplitInstance instance(splitProbe(), Layout::Datatypes);
    ASSERT_EQ(instance.pins().size(), static_cast<std::size_t>(DatatypePin::Count));
    EXPECT_EQ(instance.pins().datatype(DatatypePin::Boolean), PinDatatype::Boolean);
    EXPECT_STREQ(instance.properties().name, "Split Probe");
}

// Notices for the module's own writes reach the editor from inside the write, right after it.
TEST(SplitHost, EchoesTheModulesWritesAsTheModeSays) {
    struct Case {
        host::WriteEcho echo;
        float value;  // written to pin 0, which holds 0.0
        int notices;
    };
    const Case cases[] = {{host::WriteEcho::Off, 1.0f, 0},
                          {host::WriteEcho::Every, 0.0f, 1},
                          {host::WriteEcho::OnChange, 0.0f, 0},
                          {host::WriteEcho::OnChange, 1.0f, 1}};
    for (const Case& test : cases) {
        host::SplitInstance instance(splitProbe(), Layout::ThreeKept);
        host::SplitEditor& editor = instance.editor();
        editor.setWriteEcho(test.echo);
        EditorCommand write{};
        write.operation = EditorOperation::SetFloat;
        write.pin = 2;
        write.value = test.value;
        run(editor, write);
        EXPECT_EQ(editor.echoedNotices(), test.notices);
        std::vector<int32_t> order;
        for (const host::HostCall& call : editor.log().calls()) {
            if (call.opcode == EditorService::SetValue || call.opcode == EditorPinChange) {
                order.push_back(call.opcode);
                EXPECT_EQ(call.a, 2);
            }
        }
        std::vector<int32_t> expected{EditorService::SetValue};
        if (test.notices == 1) {
            expected.push_back(EditorPinChange);
        }
        EXPECT_EQ(order, expected);
    }
}

TEST(SplitHost, PressFlipsASwitchAndSendsTheNotice) {
    host::SplitInstance instance(splitProbe(), Layout::ThreeKept);
    host::SplitEditor& editor = instance.editor();
    editor.press(2);  // a float at 0.0
    EXPECT_EQ(instance.pins().floatValue(2), 1.0f);
    editor.press(2);
    EXPECT_EQ(instance.pins().floatValue(2), 0.0f);
    editor.press(1);  // a boolean
    EXPECT_TRUE(instance.pins().boolValue(1));
    const auto notices = editor.log().withOpcode(EditorPinChange);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[2].a, 1);
}

}  // namespace
}  // namespace kx::test
