#include "bpm_clock/bpm_clock.h"

#include "single_part/interface_codes.h"

namespace kx {
namespace {

constexpr const char* ModuleName = "BPM Clock";
constexpr const char* ModuleId = "Karvex BPM Clock";
constexpr const char* ModuleAbout = "by Nivo Audio Works";

constexpr int32_t PulseOutPin = 0;
constexpr int32_t PinCount = 4;

struct ClockPin {
    const char* name;
    PinDirection direction;
    PinDatatype datatype;
};

constexpr ClockPin ClockPins[PinCount] = {
    {"Pulse Out", PinDirection::Output, PinDatatype::Audio},
    {"Tempo Out", PinDirection::Output, PinDatatype::Audio},
    {"Transport Run", PinDirection::Output, PinDatatype::Audio},
    {"Pulse Divide", PinDirection::Input, PinDatatype::Enumeration},
};

constexpr const char* PulseDivideDefault = "4";
constexpr const char* PulseDivideChoices = "1=1,2=2,3=3,4=4,8=8,12=12,16=16,24=24";

}  // namespace

BpmClock::BpmClock(HostCallback hostCallback) noexcept : ModuleBase(hostCallback) {
    setProcessFunction(&BpmClock::generate);
}

bool BpmClock::getModuleProperties(ModuleProperties& properties) noexcept {
    properties.name = ModuleName;
    properties.id = ModuleId;
    properties.about = ModuleAbout;
    return true;
}

bool BpmClock::getPinDescriptor(int32_t index, PinDescriptor& descriptor) noexcept {
    if (static_cast<uint32_t>(index) >= PinCount) {
        return false;
    }
    void* const variables[PinCount] = {&pulseOutBuffer, &tempoOutBuffer, &transportRunBuffer,
                                       &pulseDivide};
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
    if (pinCount() > PulseOutPin) {
        pin(PulseOutPin).notifyOutput(sampleClock(), PinState::Changing);
    }
}

void BpmClock::announce(int32_t pinIndex) noexcept {
    if (pinIndex < pinCount()) {  // the pin table may be missing if it could not be allocated
        pin(pinIndex).notifyOutput(sampleClock(), PinState::ChangedOnce);
    }
}

}  // namespace kx
