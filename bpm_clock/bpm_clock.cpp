#include "bpm_clock/bpm_clock.h"

#include "single_part/interface_codes.h"

namespace bpm_clock {
namespace {

using kx::PinDatatype;
using kx::PinDirection;

constexpr const char* ModuleName = "BPM Clock";
constexpr const char* ModuleId = "Karvex BPM Clock";
constexpr const char* ModuleAbout = "by Nivo Audio Works";

struct ClockPin {
    const char* name;
    PinDirection direction;
    PinDatatype datatype;
};

constexpr ClockPin ClockPins[Pin::Count] = {
    {"Pulse Out", PinDirection::Output, PinDatatype::Audio},
    {"Tempo Out", PinDirection::Output, PinDatatype::Audio},
    {"Transport Run", PinDirection::Output, PinDatatype::Audio},
    {"Pulse Divide", PinDirection::Input, PinDatatype::Enumeration},
};

constexpr const char* PulseDivideDefault = "4";
constexpr const char* PulseDivideChoices = "1=1,2=2,3=3,4=4,8=8,12=12,16=16,24=24";

}  // namespace

bool BpmClock::getModuleProperties(kx::ModuleProperties& properties) noexcept {
    properties.name = ModuleName;
    properties.id = ModuleId;
    properties.about = ModuleAbout;
    return true;
}

bool BpmClock::getPinDescriptor(int32_t index, kx::PinDescriptor& descriptor) noexcept {
    if (static_cast<uint32_t>(index) >= Pin::Count) {
        return false;
    }
    void* const variables[Pin::Count] = {&pulseOut_, &tempoOut_, &transportRun_, &pulseDivide_};
    const ClockPin& pin = ClockPins[index];
    descriptor.variable = variables[index];
    descriptor.direction = pin.direction;
    descriptor.datatype = pin.datatype;
    descriptor.name = pin.name;
    if (pin.datatype == PinDatatype::Enumeration) {
        descriptor.defaultValue = PulseDivideDefault;
        descriptor.datatypeExtra = PulseDivideChoices;
    }
    return true;
}

void BpmClock::open() noexcept {
    ModuleBase::open();
    if (pinCount() > Pin::PulseOut) {
        pin(Pin::PulseOut).notifyOutput(sampleClock(), kx::PinState::Changing);
    }
}

void BpmClock::announce(int32_t pinIndex) noexcept {
    if (pinIndex < pinCount()) {  // the pin table may be missing if it could not be allocated
        pin(pinIndex).notifyOutput(sampleClock(), kx::PinState::ChangedOnce);
    }
}

}  // namespace bpm_clock
