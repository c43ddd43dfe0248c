#pragma once

#include <cstdint>

#include "split/text.h"

namespace kx {

class EditorModuleBase;

// Access to one pin of an editor object, by the pin's index as the module describes it. It
// holds no value: every operation asks the host (editor services 6, 7, 14, 15 and 17).
struct EditorPin {
    int32_t index;
    EditorModuleBase* module;

    // The pin's 32-bit word as the host writes it (service 14): a float's bits, or non-zero
    // for a boolean that is on. 0 when the host writes nothing.
    int32_t getInt() const noexcept;
    float getFloat() const noexcept;
    // Service 15: a float travels in f, a boolean as 1 or 0 in b; the host's result.
    int32_t setFloat(float value) const noexcept;
    int32_t setBool(bool value) const noexcept;
    // A copy of the host's narrow text (service 7); empty when the host gives none.
    NarrowText getText() const noexcept;
    // Service 6 with the text's characters; null passes an empty text.
    int32_t setText(const char* text) const noexcept;
    // A copy of the host's 16-bit text (service 17, asked for its length first); empty when
    // the host gives no length or the room for it cannot be had. Never read past the room.
    WideText getWideText() const noexcept;
};

}  // namespace kx
