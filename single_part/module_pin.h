#pragma once

#include <cstdint>

#include "common/pin_descriptor.h"

namespace kx {

class ModuleBase;

// Ties the host's pin index to the module member that holds the pin's value. The module
// owns its pins as one array, built when it is opened.
class ModulePin {
public:
    ModulePin() noexcept = default;
    ModulePin(const ModulePin&) = delete;
    ModulePin& operator=(const ModulePin&) = delete;
    virtual ~ModulePin() = default;

    void init(ModuleBase* module, int32_t index, PinDatatype datatype, void* variable) noexcept;

    // Applies an input change: stores the value by datatype, tells the module through
    // onPinUpdate, and settles a state of 1 back to 0 once the module has been told.
    void update(int32_t state, int32_t value) noexcept;

    // Tells the host that this output changed at sample-clock `time` and is now in `state`.
    void notifyOutput(uint32_t time, int32_t state) noexcept;
    void pinService4(intptr_t first, int32_t second) noexcept;
    bool pinService1() noexcept;

    // The sample of this audio pin's buffer at the module's current sample clock.
    float audioValue() noexcept;

    void* variable() const noexcept { return variable_; }
    ModuleBase* module() const noexcept { return module_; }
    int32_t index() const noexcept { return index_; }
    int32_t state() const noexcept { return state_; }
    PinDatatype datatype() const noexcept { return datatype_; }

private:
    void* variable_ = nullptr;
    ModuleBase* module_ = nullptr;
    int32_t index_ = 0;
    int32_t state_ = 0;
    PinDatatype datatype_ = PinDatatype::Enumeration;
};

}  // namespace kx
