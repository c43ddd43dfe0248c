// A gain of 0.5 from its audio input to its audio output, which the validator must pass,
// built once per fault with one KX_GAIN_* definition that breaks it on purpose. On Windows
// the same gain also makes one system call in every process call (windows_calls.h), keeps
// memory per instance that nothing frees (KX_LEAKS_PER_INSTANCE), or never returns from a
// process call of one sample (KX_HANGS_ON_ONE_SAMPLE): the probes of those faults differ
// there.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "single_part/module_base.h"
#include "single_part/module_entries.h"
#ifdef _WIN32
#include "windows_calls.h"
#endif

namespace kx::test {
namespace {

#ifdef KX_GAIN_OVERFLOWS
constexpr float Gain = 1.0e10f;  // a huge input overflows to infinity
#else
constexpr float Gain = 0.5f;
#endif

#ifdef KX_GAIN_FOLLOWS_ENVELOPE
// How fast the envelope falls: from 1 to the smallest normal float in about 10 s at 48 kHz.
constexpr float Release = 0.99981811f;
#endif

class SignalGain final : public ModuleBase {
public:
    explicit SignalGain(HostCallback host) noexcept : ModuleBase(host) {
        setProcessFunction(&SignalGain::generate);
#ifdef KX_LEAKS_PER_INSTANCE
        leaked_ = std::malloc(256);
#endif
    }

    bool getModuleProperties(ModuleProperties& properties) noexcept override {
        properties.name = "Signal Gain";
        properties.id = "Karvex Test Signal Gain";
        properties.about = "halves its input";
        return true;
    }

    bool getPinDescriptor(int32_t index, PinDescriptor& descriptor) noexcept override {
        switch (index) {
        case 0:
            descriptor = {&in_, PinDirection::Input, PinDatatype::Audio, "In", nullptr, nullptr, 0,
                          0};
            return true;
        case 1:
            descriptor = {
                &out_, PinDirection::Output, PinDatatype::Audio, "Out", nullptr, nullptr, 0, 0};
            return true;
        default:
            return false;
        }
    }

    void generate(int32_t start, int32_t count) noexcept {
#ifdef _WIN32
        calls_.make();
#endif
#ifdef KX_HANGS_ON_ONE_SAMPLE
        while (count == 1) {
            spins_ = spins_ + 1;
        }
#endif
        for (int32_t j = start; j < start + count; ++j) {
#ifdef KX_GAIN_FOLLOWS_ENVELOPE
            // An envelope follower without a flush: after seconds of silence its falling
            // state turns subnormal.
            envelope_ = std::fmax(std::fabs(in_[j]), envelope_ * Release);
            out_[j] = std::fmin(envelope_, 1.0f) * Gain;
#else
            out_[j] = in_[j] * Gain;
#endif
#ifdef KX_GAIN_WRITES_INTO_INPUT
            in_[j] = out_[j];  // the input is the host's, to read only
#endif
        }
#ifdef KX_GAIN_WRITES_INPUT_PAST_BLOCK
        in_[start + count] = 0.0f;
#endif
#ifdef KX_GAIN_WRITES_INFINITY
        out_[start] = INFINITY;  // a division by a zero it did not guard against
#endif
#ifdef KX_GAIN_WRITES_A_SUBNORMAL
        out_[start] = 1.0e-40f;  // a state left to decay below the normal floats
#endif
    }

private:
    float* in_ = nullptr;
    float* out_ = nullptr;
#ifdef KX_GAIN_FOLLOWS_ENVELOPE
    float envelope_ = 0.0f;
#endif
#ifdef _WIN32
    WindowsCalls calls_;
#endif
#ifdef KX_LEAKS_PER_INSTANCE
    void* volatile leaked_ = nullptr;
#endif
#ifdef KX_HANGS_ON_ONE_SAMPLE
    volatile int64_t spins_ = 0;
#endif
};

}  // namespace
}  // namespace kx::test

KX_MODULE_MAIN(signalGainMain, kx::test::SignalGain);
