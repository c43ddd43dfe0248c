// An example single-part module: its audio input times Gain to its audio output.
#include <cmath>
#include <cstdint>

#include "single_part/module_base.h"
#include "single_part/module_entries.h"

namespace example {

class Gain final : public kx::ModuleBase {
public:
    // The host's callback goes to the base; the process operation is bound once, here.
    explicit Gain(kx::HostCallback host) noexcept : ModuleBase(host) {
        setProcessFunction(&Gain::generate);
    }

private:
    // Texts are constants of the library: the host keeps the addresses.
    bool getModuleProperties(kx::ModuleProperties& properties) noexcept override {
        properties.name = "Example Gain";
        properties.id = "Example Gain";
        properties.about = "scales its input by Gain";
        return true;
    }

    // Pins 0 to 2, then false for every other index. An audio pin's variable is the member
    // the host writes the buffer address into; a float's is the value itself.
    bool getPinDescriptor(int32_t index, kx::PinDescriptor& descriptor) noexcept override {
        using kx::PinDatatype;
        using kx::PinDirection;
        switch (index) {
        case 0:
            descriptor = {&in_, PinDirection::Input, PinDatatype::Audio, "In", nullptr, nullptr, 0,
                          0};
            return true;
        case GainPin:
            descriptor = {&gain_, PinDirection::Input, PinDatatype::Float, "Gain", "1", nullptr, 0,
                          0};
            return true;
        case 2:
            descriptor = {
                &out_, PinDirection::Output, PinDatatype::Audio, "Out", nullptr, nullptr, 0, 0};
            return true;
        default:
            return false;
        }
    }

    // On the audio path, when Gain took a new value at its sample: the host may send any
    // 32 bits, so only a finite value within +-MostGain is applied; the last good one stays.
    void onPinUpdate(kx::ModulePin& pin) noexcept override {
        if (pin.index() == GainPin && std::isfinite(gain_)) {
            applied_ = std::fmin(std::fmax(gain_, -MostGain), MostGain);
        }
    }

    // The audio path: buffer indexes start to start + count - 1 between two events. The
    // gain lives in a local, so the stores to the output do not reload it.
    void generate(int32_t start, int32_t count) noexcept {
        const float gain = applied_;
        const float* in = in_;
        float* out = out_;
        for (int32_t i = start; i < start + count; ++i) {
            out[i] = in[i] * gain;
        }
    }

    static constexpr int32_t GainPin = 1;
    static constexpr float MostGain = 16.0f;

    float* in_ = nullptr;
    float gain_ = 1.0f;  // what the host wrote
    float applied_ = 1.0f;
    float* out_ = nullptr;
};

}  // namespace example

KX_MODULE_MAIN(exampleGainMain, example::Gain);
