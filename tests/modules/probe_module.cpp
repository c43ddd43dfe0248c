// A small single-part module for testing the framework: it describes one pin of each kind
// the framework stores into and reports, through the host, what the framework does to it.
// Built a second time with KX_PROBE_WITHOUT_PINS as a module that describes no pin and no
// properties.
#include <cstring>

#include "common/boundary.h"
#include "single_part/module_base.h"
#include "single_part/module_entries.h"
#include "tests/support/probe_protocol.h"

namespace kx {
namespace {

class ProbeModule final : public ModuleBase {
public:
    explicit ProbeModule(HostCallback hostCallback) noexcept : ModuleBase(hostCallback) {
        setProcessFunction(&ProbeModule::run);
    }

#ifndef KX_PROBE_WITHOUT_PINS
    bool getModuleProperties(ModuleProperties& properties) noexcept override {
        properties.name = "Probe";
        properties.id = "Karvex Probe";
        properties.about = "tests the single-part framework";
        return true;
    }

    bool getPinDescriptor(int32_t index, PinDescriptor& descriptor) noexcept override {
        struct Pin {
            void* variable;
            PinDirection direction;
            PinDatatype datatype;
            const char* name;
        };
        const Pin pins[probe::PinCount] = {
            {&choice_, PinDirection::Input, PinDatatype::Enumeration, "Choice"},
            {&gate_, PinDirection::Input, PinDatatype::Boolean, "Gate"},
            {&level_, PinDirection::Input, PinDatatype::Float, "Level"},
            {&label_, PinDirection::Input, PinDatatype::Text, "Label"},
            {&signal_, PinDirection::Input, PinDatatype::Audio, "Signal"},
            {&raw_, PinDirection::Input, static_cast<PinDatatype>(8), "Raw"},
        };
        if (static_cast<uint32_t>(index) >= probe::PinCount) {
            return false;
        }
        descriptor.variable = pins[index].variable;
        descriptor.direction = pins[index].direction;
        descriptor.datatype = pins[index].datatype;
        descriptor.name = pins[index].name;
        return true;
    }
#endif

    void open() noexcept override {
        ModuleBase::open();
        callHost(probe::Settings, getBlockSize(), 0, 0, getSampleRate());
        for (int32_t position = 0; position < pinCount(); ++position) {
            const ModulePin& entry = pin(position);
            const intptr_t offset = entry.variable() == nullptr
                                        ? -1
                                        : reinterpret_cast<intptr_t>(entry.variable()) -
                                              reinterpret_cast<intptr_t>(this);
            callHost(probe::TableEntry, position, entry.index(), offset,
                     static_cast<float>(entry.datatype()));
        }
    }

    void onPinUpdate(ModulePin& updated) noexcept override {
        callHost(probe::PinUpdate, updated.index(), updated.state(), storedWord(updated),
                 static_cast<float>(sampleClock()));
        if (updated.variable() == &gate_ && gate_ != 0) {
            scheduleCall(sampleClock() + probe::DeferredDelay, &ProbeModule::deferred);
        }
    }

    bool onDispatch4(intptr_t p) noexcept override { return p != 0; }
    bool onDispatch5(intptr_t p) noexcept override { return p == 5; }

    void onEventType2(uint32_t time, int32_t value, int16_t data) noexcept override {
        callHost(probe::Data, value, data, static_cast<intptr_t>(time));
        for (int32_t position = 0; position < pinCount(); ++position) {
            callHost(probe::PinStates, position, pin(position).state());
        }
    }

private:
    void run(int32_t start, int32_t count) noexcept {
        callHost(probe::Process, start, count, static_cast<intptr_t>(sampleClock()));
    }

    void deferred() noexcept {
        callHost(probe::Deferred, 0, 0, static_cast<intptr_t>(sampleClock()));
    }

    intptr_t storedWord(const ModulePin& updated) const noexcept {
        const void* variable = updated.variable();
        if (variable == &choice_) {
            return choice_;
        }
        if (variable == &gate_) {
            return gate_;
        }
        if (variable == &level_) {
            int32_t bits = 0;
            std::memcpy(&bits, &level_, sizeof bits);
            return bits;
        }
        if (variable == &label_) {
            return label_;
        }
        if (variable == &raw_) {
            return raw_;
        }
        return 0;
    }

    int16_t choice_ = 0;
    uint8_t gate_ = 0;
    float level_ = 0.0f;
    int32_t label_ = 0;
    [[maybe_unused]] float* signal_ = nullptr;  // the host writes the buffer address here
    int32_t raw_ = 0;
};

}  // namespace
}  // namespace kx

KX_MODULE_MAIN(probeMain, kx::ProbeModule);
