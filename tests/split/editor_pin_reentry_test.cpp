// The editor's pin accessor is one for the whole library. A host that re-enters the module
// between the two calls of a 16-bit text read (and so aims the accessor at another pin)
// must not redirect the second call: it asks for the pin the read began with.
#include <gtest/gtest.h>

#include <vector>

#include "split/editor_module_base.h"
#include "split/interface_codes.h"

namespace kx::test {
namespace {

class PlainEditor final : public EditorModuleBase {
public:
    using EditorModuleBase::EditorModuleBase;
};

PlainEditor* editorInUse = nullptr;
std::vector<int32_t> textRequests;  // the pin index of every 16-bit text request

// Answers the length request with 3 after re-entering the module, which aims the shared
// accessor at pin 7; answers the text request with "abc".
int32_t KX_CDECL reenteringHost(void*, int32_t opcode, int32_t a, int32_t b, intptr_t p, float) {
    if (opcode != EditorService::GetWideText) {
        return 0;
    }
    textRequests.push_back(a);
    if (b == 0) {
        editorInUse->pin(7);
        return 3;
    }
    auto* room = reinterpret_cast<char16_t*>(p);
    room[0] = u'a';
    room[1] = u'b';
    room[2] = u'c';
    return 0;
}

TEST(EditorPinReentry, TheWideTextReadAsksForThePinItBeganWith) {
    PlainEditor editor(&reenteringHost, 0);
    editorInUse = &editor;
    const WideText text = editor.pin(2).getWideText();
    editorInUse = nullptr;
    EXPECT_EQ(textRequests, (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(text.view(), u"abc");
}

}  // namespace
}  // namespace kx::test
