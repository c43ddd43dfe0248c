#include "host/run/split_pin_store.h"

#include <bit>
#include <utility>

#include "host/run/host_error.h"

namespace kx::host {

SplitPinStore::SplitPinStore(const std::vector<PinDescriptor>& descriptors) {
    pins_.reserve(descriptors.size());
    for (const PinDescriptor& descriptor : descriptors) {
        pins_.push_back(Pin{descriptor.datatype, 0, {}, {}});
    }
}

bool SplitPinStore::has(int32_t index) const noexcept {
    return index >= 0 && static_cast<std::size_t>(index) < pins_.size();
}

const SplitPinStore::Pin& SplitPinStore::at(int32_t index) const {
    if (!has(index)) {
        throw HostError("no pin " + std::to_string(index) + " in the host's pin store");
    }
    return pins_[static_cast<std::size_t>(index)];
}

SplitPinStore::Pin& SplitPinStore::at(int32_t index) {
    return const_cast<Pin&>(std::as_const(*this).at(index));
}

PinDatatype SplitPinStore::datatype(int32_t index) const { return at(index).datatype; }
int32_t SplitPinStore::word(int32_t index) const { return at(index).word; }
float SplitPinStore::floatValue(int32_t index) const { return std::bit_cast<float>(word(index)); }
bool SplitPinStore::boolValue(int32_t index) const { return word(index) != 0; }
void SplitPinStore::setWord(int32_t index, int32_t word) { at(index).word = word; }
void SplitPinStore::setFloat(int32_t index, float value) {
    setWord(index, std::bit_cast<int32_t>(value));
}
void SplitPinStore::setBool(int32_t index, bool value) { setWord(index, value ? 1 : 0); }
const std::string& SplitPinStore::text(int32_t index) const { return at(index).text; }
void SplitPinStore::setText(int32_t index, std::string text) { at(index).text = std::move(text); }
const std::u16string& SplitPinStore::wideText(int32_t index) const { return at(index).wideText; }
void SplitPinStore::setWideText(int32_t index, std::u16string text) {
    at(index).wideText = std::move(text);
}

bool SplitPinStore::write(int32_t index, int32_t b, float f) noexcept {
    if (!has(index)) {
        return false;
    }
    Pin& pin = pins_[static_cast<std::size_t>(index)];
    switch (pin.datatype) {
    case PinDatatype::Float:
        pin.word = std::bit_cast<int32_t>(f);
        break;
    case PinDatatype::Boolean:
        pin.word = b != 0 ? 1 : 0;
        break;
    default:
        pin.word = b;
        break;
    }
    return true;
}

}  // namespace kx::host
