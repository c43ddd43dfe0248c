// A single-part module whose description changes between the framework's walks over its
// pins while it opens: the first walk finds two pins, every later one a million (or, built
// with KX_PINS_SHRINK, the first finds four and every later one a single pin). Outside
// open it describes as many as the first walk finds. The pins share a few float inputs,
// and every update is reported to the host with host service 100.
#include "common/boundary.h"
#include "single_part/module_base.h"
#include "single_part/module_entries.h"

namespace kx {
namespace {

#ifdef KX_PINS_SHRINK
constexpr int32_t FirstWalkPins = 4;
constexpr int32_t LaterWalkPins = 1;
#else
constexpr int32_t FirstWalkPins = 2;
constexpr int32_t LaterWalkPins = 1000000;
#endif
constexpr int32_t Variables = 4;
constexpr int32_t UpdateReport = 100;

class ChangingPinsModule final : public ModuleBase {
public:
    explicit ChangingPinsModule(HostCallback hostCallback) noexcept : ModuleBase(hostCallback) {}

    void open() noexcept override {
        opening_ = true;
        ModuleBase::open();
        opening_ = false;
    }

    bool getPinDescriptor(int32_t index, PinDescriptor& descriptor) noexcept override {
        if (opening_ && index == 0) {
            ++walks_;
        }
        const int32_t pins = walks_ <= 1 ? FirstWalkPins : LaterWalkPins;
        if (index < 0 || index >= pins) {
            return false;
        }
        descriptor.variable = &values_[index % Variables];
        descriptor.direction = PinDirection::Input;
        descriptor.datatype = PinDatatype::Float;
        descriptor.name = "Value";
        return true;
    }

    void onPinUpdate(ModulePin& pin) noexcept override { callHost(UpdateReport, pin.index()); }

private:
    bool opening_ = false;
    int32_t walks_ = 0;
    float values_[Variables] = {};
};

}  // namespace
}  // namespace kx

extern "C" KX_EXPORT kx::ModuleRecord* KX_CDECL
changingPinsMain(kx::HostCallback hostCallback) noexcept KX_ELF_SYMBOL("main");

kx::ModuleRecord* KX_CDECL changingPinsMain(kx::HostCallback hostCallback) noexcept {
    return kx::createModule<kx::ChangingPinsModule>(hostCallback);
}
