#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/pin_descriptor.h"

namespace kx::host {

// The values and texts of a split module's pins as the host keeps them for the editor
// side, one entry per described pin, by the pin's descriptor index. A pin's value is one
// 32-bit word: a float's bits (datatype Float) or 1 and 0 (Boolean). Every pin also has a
// narrow and a 16-bit text.
class SplitPinStore {
public:
    SplitPinStore() = default;
    explicit SplitPinStore(const std::vector<PinDescriptor>& descriptors);

    std::size_t size() const noexcept { return pins_.size(); }
    bool has(int32_t index) const noexcept;
    PinDatatype datatype(int32_t index) const;

    // Throw HostError for an index that the store does not have.
    int32_t word(int32_t index) const;
    float floatValue(int32_t index) const;
    bool boolValue(int32_t index) const;
    void setWord(int32_t index, int32_t word);
    void setFloat(int32_t index, float value);
    void setBool(int32_t index, bool value);
    const std::string& text(int32_t index) const;
    void setText(int32_t index, std::string text);
    const std::u16string& wideText(int32_t index) const;
    void setWideText(int32_t index, std::u16string text);

    // What editor service 15 writes: a float pin takes f, a boolean pin b as 1 or 0, any
    // other pin b. False for an index that the store does not have.
    bool write(int32_t index, int32_t b, float f) noexcept;

private:
    struct Pin {
        PinDatatype datatype;
        int32_t word = 0;
        std::string text;
        std::u16string wideText;
    };

    const Pin& at(int32_t index) const;
    Pin& at(int32_t index);

    std::vector<Pin> pins_;
};

}  // namespace kx::host
