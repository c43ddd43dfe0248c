// A gain on the single-part framework, for running a module other than a clock: its audio
// input times Gain (a float input, default 0.5), turned upside down when Polarity is
// "inverted", to its audio output.
#include "common/boundary.h"
#include "single_part/module_base.h"
#include "single_part/module_entries.h"

namespace kx::test {
namespace {

class GainModule final : public ModuleBase {
public:
    explicit GainModule(HostCallback host) noexcept : ModuleBase(host) {
        setProcessFunction(&GainModule::generate);
    }

    bool getModuleProperties(ModuleProperties& properties) noexcept override {
        properties.name = "Gain";
        properties.id = "Karvex Test Gain";
        properties.about = "scales its input";
        return true;
    }

    bool getPinDescriptor(int32_t index, PinDescriptor& descriptor) noexcept override {
        switch (index) {
        case 0:
            descriptor = {&in, PinDirection::Input, PinDatatype::Audio, "In", nullptr, nullptr, 0,
                          0};
            return true;
        case 1:
            descriptor = {&gain, PinDirection::Input, PinDatatype::Float, "Gain", "0.5", nullptr, 0,
                          0};
            return true;
        case 2:
            descriptor = {&polarity,
                          PinDirection::Input,
                          PinDatatype::Enumeration,
                          "Polarity",
                          "upright",
                          "upright=0,inverted=1",
                          0,
                          0};
            return true;
        case 3:
            descriptor = {
                &out, PinDirection::Output, PinDatatype::Audio, "Out", nullptr, nullptr, 0, 0};
            return true;
        default:
            return false;
        }
    }

    void generate(int32_t start, int32_t count) noexcept {
        const float factor = polarity == 1 ? -gain : gain;
        for (int32_t j = start; j < start + count; ++j) {
            out[j] = in[j] * factor;
        }
    }

private:
    float* in = nullptr;
    float gain = 0.5f;
    int16_t polarity = 0;
    float* out = nullptr;
};

}  // namespace
}  // namespace kx::test

extern "C" KX_EXPORT kx::ModuleRecord* KX_CDECL gainMain(kx::HostCallback host) noexcept
    KX_ELF_SYMBOL("main");

kx::ModuleRecord* KX_CDECL gainMain(kx::HostCallback host) noexcept {
    return kx::createModule<kx::test::GainModule>(host);
}
