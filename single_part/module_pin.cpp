#include "single_part/module_pin.h"

#include <cstring>

#include "single_part/interface_codes.h"
#include "single_part/module_base.h"

namespace kx {

void ModulePin::init(ModuleBase* module, int32_t index, PinDatatype datatype,
                     void* variable) noexcept {
    variable_ = variable;
    module_ = module;
    index_ = index;
    state_ = PinState::Steady;
    datatype_ = datatype;
}

void ModulePin::update(int32_t state, int32_t value) noexcept {
    state_ = state;
    switch (datatype_) {
    case PinDatatype::Enumeration:
        *static_cast<int16_t*>(variable_) = static_cast<int16_t>(value);
        break;
    case PinDatatype::Text:
        module_->callHost(ModuleService::TextPinUpdate, index_, value);
        break;
    case PinDatatype::Boolean:
        *static_cast<uint8_t*>(variable_) = value != 0 ? 1 : 0;
        break;
    case PinDatatype::Float:
        std::memcpy(variable_, &value, sizeof value);
        break;
    default:  // audio and the unnamed codes store nothing
        break;
    }
    module_->onPinUpdate(*this);
    if (state == PinState::ChangedOnce) {
        state_ = PinState::Steady;
    }
}

void ModulePin::notifyOutput(uint32_t time, int32_t state) noexcept {
    module_->callHost(ModuleService::OutputChanged, index_, state, static_cast<intptr_t>(time));
}

void ModulePin::pinService4(intptr_t first, int32_t second) noexcept {
    module_->callHost(ModuleService::PinService4, index_, second, first);
}

bool ModulePin::pinService1() noexcept {
    return module_->callHost(ModuleService::PinQuery, index_) != 0;
}

float ModulePin::audioValue() noexcept {
    const auto bufferStart =
        static_cast<uint32_t>(module_->callHost(ModuleService::BufferSampleClock, index_));
    const float* buffer = *static_cast<float* const*>(variable_);
    return buffer[module_->sampleClock() - bufferStart];
}

}  // namespace kx
