#include "host/probe/unterminated_wide_texts.h"

#include <string>

#include "split/interface_codes.h"

namespace kx::host {

void UnterminatedWideTexts::answered(HostCall& call) noexcept {
    if (call.opcode != EditorService::GetWideText || call.b <= 0 || call.p == 0 ||
        !pins_.has(call.a)) {
        return;
    }
    const std::u16string& text = pins_.wideText(call.a);
    auto* buffer = reinterpret_cast<char16_t*>(call.p);
    // Every position of the room gets a character, none of them a zero.
    for (std::size_t position = 0; position < static_cast<std::size_t>(call.b); ++position) {
        buffer[position] =
            position < text.size() && text[position] != u'\0' ? text[position] : u'*';
    }
    call.result = call.b;
}

}  // namespace kx::host
