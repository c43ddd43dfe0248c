#include "split/editor_pin.h"

#include <bit>
#include <cstring>
#include <new>

#include "split/editor_module_base.h"
#include "split/interface_codes.h"

namespace kx {

int32_t EditorPin::getInt() const noexcept {
    int32_t word = 0;
    module->callHost(EditorService::GetValue, index, 0, reinterpret_cast<intptr_t>(&word));
    return word;
}

float EditorPin::getFloat() const noexcept { return std::bit_cast<float>(getInt()); }

int32_t EditorPin::setFloat(float value) const noexcept {
    return module->callHost(EditorService::SetValue, index, 0, 0, value);
}

int32_t EditorPin::setBool(bool value) const noexcept {
    return module->callHost(EditorService::SetValue, index, value ? 1 : 0);
}

NarrowText EditorPin::getText() const noexcept {
    const auto* text =
        reinterpret_cast<const char*>(module->callHost(EditorService::GetText, index));
    if (text == nullptr) {
        return {};
    }
    return NarrowText::copyOf(text, std::strlen(text));
}

int32_t EditorPin::setText(const char* text) const noexcept {
    return module->callHost(EditorService::SetText, index, 0,
                            reinterpret_cast<intptr_t>(text != nullptr ? text : ""));
}

WideText EditorPin::getWideText() const noexcept {
    // The accessor may be shared: a host that re-enters the module during the first call
    // could point it at another pin before the second. Both calls ask about the pin it
    // named when the read began.
    EditorModuleBase* const owner = module;
    const int32_t pinIndex = index;
    const int32_t needed = owner->callHost(EditorService::GetWideText, pinIndex);
    if (needed <= 0) {
        return {};
    }
    const auto room = static_cast<std::size_t>(needed);
    if (room >= static_cast<std::size_t>(-1) / sizeof(char16_t)) {
        return {};
    }
    // One zero beyond the room: the text ends there even when the host writes none.
    char16_t* buffer = new (std::nothrow) char16_t[room + 1]();
    if (buffer == nullptr) {
        return {};
    }
    owner->callHost(EditorService::GetWideText, pinIndex, needed,
                    reinterpret_cast<intptr_t>(buffer));
    std::size_t length = 0;
    while (length < room && buffer[length] != u'\0') {
        ++length;
    }
    buffer[length] = u'\0';
    return WideText::adopt(buffer, length);
}

}  // namespace kx
