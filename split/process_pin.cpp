#include "split/process_pin.h"

#include <cstring>

#include "split/interface_codes.h"
#include "split/process_module_base.h"

namespace kx {

void ProcessPin::init(ProcessModuleBase* owner, int32_t index, PinDatatype datatype,
                      void* variable) noexcept {
    owner_ = owner;
    index_ = index;
    datatype_ = datatype;
    state_ = ProcessPinState::Steady;
    valueAddress_ = variable;
    if (variable != nullptr) {
        std::memset(storage_, 0, sizeof storage_);
        return;
    }
    switch (static_cast<int32_t>(datatype)) {
    case static_cast<int32_t>(PinDatatype::Enumeration):
        valueAddress_ = storage_;
        std::memset(storage_, 0, sizeof(int16_t));
        break;
    case static_cast<int32_t>(PinDatatype::Boolean):
        valueAddress_ = storage_;
        storage_[0] = 0;
        break;
    case static_cast<int32_t>(PinDatatype::Audio): {
        valueAddress_ = storage_;
        const int32_t buffer = owner->callHost(ProcessService::AudioBuffer, index);
        std::memcpy(storage_, &buffer, sizeof buffer);
        break;
    }
    case static_cast<int32_t>(PinDatatype::Float):
    case 8:
        valueAddress_ = storage_;
        std::memset(storage_, 0, sizeof storage_);
        break;
    default:  // text and the other unnamed codes keep nothing of their own
        break;
    }
}

void ProcessPin::update(int32_t state) noexcept {
    state_ = state;
    owner_->onPinUpdate(*this);
    if (state == ProcessPinState::ChangedOnce) {
        state_ = ProcessPinState::Steady;
    }
}

int32_t ProcessPin::notifyOutput(uint32_t time, int32_t state) noexcept {
    return owner_->callHost(ProcessService::OutputChanged, index_, state,
                            static_cast<intptr_t>(time));
}

int32_t ProcessPin::pinService4(intptr_t first, int32_t second) noexcept {
    return owner_->callHost(ProcessService::PinService4, index_, second, first);
}

bool ProcessPin::pinService1() noexcept {
    return owner_->callHost(ProcessService::PinQuery, index_) != 0;
}

float ProcessPin::audioValue() noexcept {
    const auto bufferStart =
        static_cast<uint32_t>(owner_->callHost(ProcessService::BufferSampleClock, index_));
    const auto clock = static_cast<uint32_t>(owner_->callHost(ProcessService::SampleClock));
    const float* buffer = nullptr;
    std::memcpy(&buffer, valueAddress_, sizeof buffer);
    return buffer[clock - bufferStart];
}

}  // namespace kx
