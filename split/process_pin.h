#pragma once

#include <cstdint>

#include "common/pin_descriptor.h"

namespace kx {

class ProcessModuleBase;

// One pin of a processing object's pin table. It points at the pin's value: the module's
// member when the descriptor names one, otherwise four bytes of storage inside the pin. The
// pin's index is its position in the table, the number it passes to the host.
class ProcessPin {
public:
    ProcessPin() noexcept = default;
    ProcessPin(const ProcessPin&) = delete;
    ProcessPin& operator=(const ProcessPin&) = delete;
    // Releases nothing: the storage is part of the pin and the member is the module's.
    virtual ~ProcessPin() = default;

    // Binds the pin. Without a variable the pin keeps the value itself, by datatype; an
    // audio pin then asks the host for its buffer (service 7). Datatypes with no storage of
    // their own (text and the unnamed codes but 8) get no value address.
    void init(ProcessModuleBase* owner, int32_t index, PinDatatype datatype,
              void* variable) noexcept;

    // A pin-update event: the state is stored, the owner's onPinUpdate sees it, and a state
    // of 1 returns to 0 afterwards.
    void update(int32_t state) noexcept;

    // Tells the host that this output changed at sample-clock `time` (service 0).
    int32_t notifyOutput(uint32_t time, int32_t state) noexcept;
    int32_t pinService4(intptr_t first, int32_t second) noexcept;
    bool pinService1() noexcept;

    // The sample of this audio pin's buffer at the host's current sample clock. Asks the
    // host for the buffer's first sample clock (service 8), then the clock (service 3).
    float audioValue() noexcept;

    void* valueAddress() const noexcept { return valueAddress_; }
    ProcessModuleBase* owner() const noexcept { return owner_; }
    bool bound() const noexcept { return owner_ != nullptr; }
    int32_t index() const noexcept { return index_; }
    int32_t state() const noexcept { return state_; }
    PinDatatype datatype() const noexcept { return datatype_; }
    bool usesOwnStorage() const noexcept { return valueAddress_ == storage_; }

private:
    void* valueAddress_ = nullptr;
    ProcessModuleBase* owner_ = nullptr;
    int32_t index_ = 0;
    int32_t state_ = 0;
    PinDatatype datatype_ = PinDatatype::Enumeration;
    alignas(4) unsigned char storage_[4] = {};
};

}  // namespace kx
