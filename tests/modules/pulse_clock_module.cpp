// A clock on the single-part framework: its one audio output steps between 1 and 0 four times
// a beat at the host's tempo. Time information it cannot use (none, or a tempo outside 1 to
// 10000 BPM, NaN and infinity among them) leaves the pace as it was. The
// KX_BROKEN_PACE_TAKES_ANY_TEMPO build takes every tempo as it comes: once a NaN or an
// infinity has reached its phase, the clock stops for good.
#include <cmath>
#include <cstring>

#include "common/boundary.h"
#include "common/time_info.h"
#include "single_part/interface_codes.h"
#include "single_part/module_base.h"
#include "single_part/module_entries.h"

namespace kx::test {
namespace {

class PulseClock final : public ModuleBase {
public:
    explicit PulseClock(HostCallback host) noexcept : ModuleBase(host) {
        setProcessFunction(&PulseClock::generate);
    }

    bool getModuleProperties(ModuleProperties& properties) noexcept override {
        properties.name = "Pulse Clock";
        properties.id = "Karvex Test Pulse Clock";
        properties.about = "four pulses a beat at the host's tempo";
        return true;
    }

    bool getPinDescriptor(int32_t index, PinDescriptor& descriptor) noexcept override {
        if (index != 0) {
            return false;
        }
        descriptor = {&out, PinDirection::Output, PinDatatype::Audio, "Pulse", nullptr, nullptr, 0,
                      0};
        return true;
    }

    void generate(int32_t start, int32_t count) noexcept {
        takeTempo();
        const auto rate = static_cast<double>(getSampleRate());
        const double step = rate >= 1.0 && std::isfinite(rate) ? tempo / 60.0 * 4.0 / rate : 0.0;
        for (int32_t j = start; j < start + count; ++j) {
            phase += step;
            phase -= std::floor(phase);
            out[j] = phase < 0.5 ? 1.0f : 0.0f;
        }
    }

private:
    // The tempo of the host's record, when it gives one this clock can keep pace with.
    void takeTempo() noexcept {
        const intptr_t address = callHost(ModuleService::TimeInfo, 0, TimeInfoRequest);
        if (address == 0) {
            return;
        }
        double given = 0.0;
        std::memcpy(&given,
                    reinterpret_cast<const unsigned char*>(address) + offsetof(TimeInfo, tempo),
                    sizeof given);
#ifdef KX_BROKEN_PACE_TAKES_ANY_TEMPO
        tempo = given;
#else
        if (given >= 1.0 && given <= 10000.0) {
            tempo = given;
        }
#endif
    }

    float* out = nullptr;
    double tempo = 120.0;
    double phase = 0.0;  // in sixteenth notes, from 0 up to 1
};

}  // namespace
}  // namespace kx::test

KX_MODULE_MAIN(pulseClockMain, kx::test::PulseClock);
