// Two level lights: each light is on while its level stands at one half or more. Its pins
// come in pairs of a float input and a boolean output, as a panel switch's do, but any number
// of its lights may be on at once. Built twice: under its own id, and under the panel
// switch's id (KX_LIGHTS_NAMED_AS_THE_SWITCH), which makes a switch that is not exclusive,
// and once with an event entry that reads the byte after the host's event
// (KX_LIGHTS_READ_PAST_EVENT), or keeping one to read in the next process call
// (KX_LIGHTS_KEEP_EVENT).
#include <cstdint>

#include "common/module_properties.h"
#include "split/editor_module_base.h"
#include "split/process_module_base.h"
#include "split/split_entries.h"

namespace {

constexpr int32_t Lights = 2;

bool describeLights(kx::ModuleProperties& properties) noexcept {
#ifdef KX_LIGHTS_NAMED_AS_THE_SWITCH
    properties.name = "Nivo PanelSwitch 6";
    properties.id = "Nivo PanelSwitch 6";
#else
    properties.name = "Level Lights";
    properties.id = "Test Level Lights";
#endif
    properties.about = "two lights, each on while its level is one half or more";
    return true;
}

#ifdef KX_LIGHTS_READ_PAST_EVENT
// The lights take no event; this entry only reads one byte beyond the record it is given.
void KX_ENTRY KX_CDECL readPastEvent(kx::ProcessModuleBase* /*object*/,
                                     kx::ProcessEvent* event) noexcept {
    const volatile char* bytes = reinterpret_cast<const volatile char*>(event);
    static_cast<void>(bytes[sizeof(kx::ProcessEvent)]);
}
#endif

#ifdef KX_LIGHTS_KEEP_EVENT
// The lights take no event; this entry keeps the record it is given, which the next process
// call reads.
const kx::ProcessEvent* keptEvent = nullptr;
void KX_ENTRY KX_CDECL keepEvent(kx::ProcessModuleBase* /*object*/,
                                 kx::ProcessEvent* event) noexcept {
    keptEvent = event;
}
#endif

class LightsProcess final : public kx::ProcessModuleBase {
public:
    LightsProcess(kx::HostCallback host, uint32_t hostData) noexcept
        : ProcessModuleBase(host, hostData) {
#ifdef KX_LIGHTS_READ_PAST_EVENT
        record().event = &readPastEvent;
#endif
#ifdef KX_LIGHTS_KEEP_EVENT
        record().event = &keepEvent;
#endif
    }

private:
    void open() noexcept override {
        setProcessFunction(
            kx::ProcessBinding{kx::objectFunction<&LightsProcess::process>(), 0, 0, 0});
        ProcessModuleBase::open();
    }

    // Level n at 2n, light n at 2n + 1; all on the editor side.
    bool getPinDescriptor(int32_t index, kx::PinDescriptor& descriptor) noexcept override {
        if (index < 0 || index >= 2 * Lights) {
            return false;
        }
        const bool level = index % 2 == 0;
        descriptor = {nullptr,
                      level ? kx::PinDirection::Input : kx::PinDirection::Output,
                      level ? kx::PinDatatype::Float : kx::PinDatatype::Boolean,
                      level ? "Level" : "Light",
                      level ? "0" : nullptr,
                      nullptr,
                      kx::PinFlags::EditorOnly,
                      0};
        return true;
    }

    void process() noexcept {
#ifdef KX_LIGHTS_KEEP_EVENT
        if (keptEvent != nullptr) {
            static_cast<void>(*reinterpret_cast<const volatile int32_t*>(&keptEvent->type));
        }
#endif
    }
};

class LightsEditor final : public kx::EditorModuleBase {
public:
    LightsEditor(kx::HostCallback host, uint32_t hostData) noexcept
        : EditorModuleBase(host, hostData) {}

private:
    void open(bool restoreFromPins) noexcept override {
        for (int32_t light = 0; light < Lights; ++light) {
            show(light, restoreFromPins ? pin(2 * light).getFloat() : 0.0f);
        }
    }

    // Only a level's change counts; the lights' own writes come back as notices too.
    void onPinChange(kx::EditorPin& changed) noexcept override {
        if (changed.index >= 0 && changed.index < 2 * Lights && changed.index % 2 == 0) {
            show(changed.index / 2, changed.getFloat());
        }
    }

    void show(int32_t light, float level) noexcept { pin(2 * light + 1).setBool(level >= 0.5f); }
};

}  // namespace

KX_SPLIT_MODULE_PROPERTIES(describeLights);
KX_SPLIT_MAKE_MODULE(LightsProcess, LightsEditor);
