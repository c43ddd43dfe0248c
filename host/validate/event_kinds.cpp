#include "host/validate/event_kinds.h"

#include <bit>

#include "split/interface_codes.h"

namespace kx::host::validate {
namespace {

constexpr int32_t StreamStates[] = {0, 1, 2};

}  // namespace

std::vector<int32_t> valuesInUse(const PinDescriptor& pin, const std::vector<PinChoice>& choices) {
    std::vector<int32_t> values;
    switch (pin.datatype) {
    case PinDatatype::Enumeration:
        for (const PinChoice& choice : choices) {
            values.push_back(choice.number);
        }
        if (values.empty()) {
            values = {0, 1};
        }
        break;
    case PinDatatype::Float:
        for (const float value : {0.0f, 0.5f, 1.0f, -1.0f, 2.0f, 10.0f, 100.0f, 440.0f, 1000.0f,
                                  20000.0f, 0.001f, -0.25f}) {
            values.push_back(std::bit_cast<int32_t>(value));
        }
        break;
    case PinDatatype::Boolean:
        values = {0, 1};
        break;
    default:
        values = {0, 1, 2, 1000};
        break;
    }
    return values;
}

void sendEveryKindOfEvent(SinglePartRig& rig) {
    for (const int32_t pin : rig.inputs()) {
        const PinDescriptor& descriptor = rig.pins()[static_cast<std::size_t>(pin)];
        for (const int32_t value : valuesInUse(descriptor, rig.choicesOf(pin))) {
            for (const int32_t state : StreamStates) {
                rig.sendEvent(
                    ModuleEvent{rig.instance().sampleClock(), 0, state, value, pin, nullptr});
            }
        }
        rig.sendEvent(ModuleEvent{rig.instance().sampleClock(), 2, 1, 5, pin, nullptr});
        rig.process(0, 16);
    }
}

void sendEveryKindOfEvent(SplitPair& pair) {
    const std::vector<PinDescriptor>& pins = pair.descriptors();
    for (std::size_t index = 0; index < pins.size(); ++index) {
        const auto pin = static_cast<int32_t>(index);
        if (pins[index].datatype == PinDatatype::Text) {
            for (const char* text : {"", "a", "a longer text of the user's"}) {
                pair.userSetsText(pin, text);
            }
            continue;
        }
        std::vector<PinChoice> choices;
        if (pins[index].datatype == PinDatatype::Enumeration && pins[index].datatypeExtra) {
            try {
                choices = parseChoices(pins[index].datatypeExtra);
            } catch (const std::exception&) {
                // A list the host cannot read: the description group reports it.
            }
        }
        for (const int32_t value : valuesInUse(pins[index], choices)) {
            pair.userSets(pin, value);
        }
    }
    for (const int32_t position : pair.positions()) {
        const uint32_t now = pair.processor().sampleClock();
        for (const int32_t state : StreamStates) {
            pair.sendEvent(ProcessEvent{now, ProcessEventType::PinUpdate, state, 0, position, 0});
        }
        pair.sendEvent(ProcessEvent{now, ProcessEventType::Data, 1, 0x10005, position, 0});
        pair.process(16);
    }
    pair.sendEvent(
        ProcessEvent{pair.processor().sampleClock(), ProcessEventType::Data, 7, 3, 0, 0});
    pair.process(16);
}

}  // namespace kx::host::validate
