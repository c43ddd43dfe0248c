#include "host/validate/single_part_rig.h"

#include <bit>
#include <cstdio>
#include <exception>
#include <iterator>

#include "common/module_properties.h"
#include "host/run/host_error.h"
#include "host/run/pin_walk.h"
#include "host/validate/test_case.h"
#include "single_part/interface_codes.h"

namespace kx::host::validate {
namespace {

std::string dispatchName(int32_t opcode) { return "dispatch " + std::to_string(opcode); }

}  // namespace

std::string describeEvent(const ModuleEvent& event) {
    return "{time " + std::to_string(event.time) + ", type " + std::to_string(event.type) + ", a " +
           std::to_string(event.a) + ", b " + std::to_string(event.b) + ", target " +
           std::to_string(event.target) + "}";
}

SinglePartRig::SinglePartRig(Session& session, const std::string& path)
    : session_(session), plugin_(path) {}

void SinglePartRig::make(Guarding guarding) {
    probes_ = {};
    instance_.reset();
    instance_ = session_.call("main", "main(host callback)",
                              [&] { return std::make_unique<SinglePartInstance>(plugin_); });
    probes_.watch = std::make_unique<AudioPathWatch>(*instance_);
    probes_.timeInfo = std::make_unique<TimeInfoOverride>(*instance_);
    if (guarding != Guarding::None) {
        probes_.guarded = std::make_unique<GuardedRecords>(*instance_);
    }
    if (guarding == Guarding::HandedAndLent) {
        probes_.lent = std::make_unique<LentWalk>(*instance_);
    }
    // The signals come before the check, which copies the inputs as they carry them.
    probes_.signals = std::make_unique<InputSignals>(*instance_, session_.random()());
    if (session_.chance(0.25)) {
        probes_.signals->setMix(AllSignals);
    }
    probes_.check = std::make_unique<BlockChecker>(*instance_);
    opened_ = false;
    describe();
}

// Not const, though the rig's own members stay: it changes what the instance is fed.
// NOLINTNEXTLINE(readability-make-member-function-const)
void SinglePartRig::feedSignals(std::span<const Signal> mix) { probes_.signals->setMix(mix); }

// NOLINTNEXTLINE(readability-make-member-function-const)
void SinglePartRig::feedFrom(uint64_t seed, std::span<const Signal> mix) {
    probes_.signals->restart(seed, mix);
}

void SinglePartRig::misalign(unsigned misalignment) {
    probes_.misaligned = std::make_unique<MisalignedCalls>(*instance_, misalignment);
}

void SinglePartRig::describe() {
    pins_.clear();
    pinNames_.clear();
    inputs_.clear();
    choices_.clear();
    for (int32_t index = 0; index < MostDescribedPins; ++index) {
        PinDescriptor descriptor{};
        const bool described = session_.call(
            "dispatch 6", "dispatch(6, a " + std::to_string(index) + ", pin descriptor)",
            [&] { return instance_->pinDescriptor(index, descriptor); });
        if (!described) {
            break;
        }
        pins_.push_back(descriptor);
        pinNames_.emplace_back(
            validText(descriptor.name) && descriptor.name != nullptr ? descriptor.name : "");
        std::vector<PinChoice> choices;
        if (descriptor.datatype == PinDatatype::Enumeration &&
            descriptor.datatypeExtra != nullptr) {
            try {
                choices = parseChoices(descriptor.datatypeExtra);
            } catch (const HostError&) {
                // A list the host cannot read: the description group reports it, and the
                // other groups go on with the pin's other values.
            }
        }
        choices_.push_back(choices);
        if (descriptor.direction == PinDirection::Input &&
            descriptor.datatype != PinDatatype::Audio) {
            inputs_.push_back(index);
        }
    }
}

const std::vector<PinChoice>& SinglePartRig::choicesOf(int32_t pin) const {
    static const std::vector<PinChoice> none;
    return pin >= 0 && static_cast<std::size_t>(pin) < choices_.size()
               ? choices_[static_cast<std::size_t>(pin)]
               : none;
}

bool SinglePartRig::isFloatInput(int32_t pin) const noexcept {
    return pin >= 0 && static_cast<std::size_t>(pin) < pins_.size() &&
           pins_[static_cast<std::size_t>(pin)].direction == PinDirection::Input &&
           pins_[static_cast<std::size_t>(pin)].datatype == PinDatatype::Float;
}

int32_t SinglePartRig::ordinaryValue(int32_t pin) {
    const auto& choices = choicesOf(pin);
    if (!choices.empty()) {
        return choices[static_cast<std::size_t>(
                           session_.uniform(0, static_cast<int64_t>(choices.size()) - 1))]
            .number;
    }
    if (isFloatInput(pin)) {
        static constexpr float Ordinary[] = {0.0f,   0.5f,   1.0f,    -1.0f,    2.0f,   10.0f,
                                             100.0f, 440.0f, 1000.0f, 20000.0f, 0.001f, -0.25f};
        return std::bit_cast<int32_t>(Ordinary[session_.uniform(0, std::size(Ordinary) - 1)]);
    }
    return static_cast<int32_t>(session_.uniform(0, 1));
}

int32_t SinglePartRig::dispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) {
    const std::string text = "dispatch(" + std::to_string(opcode) + ", a " + std::to_string(a) +
                             ", b " + std::to_string(b) + ", p " +
                             (p == 0 ? std::string("null") : std::string("record")) + ", f " +
                             describeFloat(f) + ")";
    opened_ = opened_ || opcode == ModuleOpcode::Open;
    return session_.call(dispatchName(opcode), text,
                         [&] { return instance_->dispatch(opcode, a, b, p, f); });
}

void SinglePartRig::setSampleRate(float rate) {
    session_.call("dispatch 2", "dispatch(2, f " + describeFloat(rate) + ")",
                  [&] { instance_->setSampleRate(rate); });
}

void SinglePartRig::setBlockSize(int32_t size) {
    session_.call("dispatch 3", "dispatch(3, b " + std::to_string(size) + ")",
                  [&] { instance_->setBlockSize(size); });
}

void SinglePartRig::open() {
    opened_ = true;
    session_.call("dispatch 0", "dispatch(0)", [&] { instance_->open(); });
}

void SinglePartRig::close() {
    if (!closed()) {
        session_.call("dispatch 1", "dispatch(1)", [&] { instance_->close(); });
    }
    probes_ = {};
    instance_.reset();
}

void SinglePartRig::sendEvent(const ModuleEvent& event) {
    session_.call("dispatch 7", "dispatch(7, p " + describeEvent(event) + ")",
                  [&] { instance_->sendEvent(event); });
}

void SinglePartRig::sendDefaults() {
    for (const int32_t pin : inputs_) {
        const PinDescriptor& descriptor = pins_[static_cast<std::size_t>(pin)];
        if (descriptor.datatype != PinDatatype::Enumeration || descriptor.defaultValue == nullptr) {
            continue;
        }
        if (const auto choice = findChoice(choicesOf(pin), descriptor.defaultValue)) {
            sendEvent(ModuleEvent{instance_->sampleClock(), 0, 1, choice->number, pin, nullptr});
        }
    }
}

void SinglePartRig::overrideTimeInfo(const std::optional<TimeInfo>& info) {
    probes_.timeInfo->set(info);
    if (!info) {
        timeInfoText_.clear();
        return;
    }
    char text[160];
    static_cast<void>(std::snprintf(
        text, sizeof text, ", time information {tempo %.17g, beat %.17g, flags %u}", info->tempo,
        info->beatPosition,
        static_cast<unsigned>(
            reinterpret_cast<const unsigned char*>(&*info)[offsetof(TimeInfo, flags)])));
    timeInfoText_ = text;
}

void SinglePartRig::process(int32_t start, int32_t count) {
    session_.call(
        "process",
        "process(start " + std::to_string(start) + ", count " + std::to_string(count) +
            ") at clock " + std::to_string(instance_->sampleClock()) +
            (instance_->transport().answersNull() ? ", time information null" : timeInfoText_),
        [&] { instance_->process(start, count); });
    BlockCheck check = probes_.check->last();
    if (probes_.signals->gaveSubnormals()) {
        check = check.withoutSubnormals();
    }
    if (!opened_) {
        // A host opens an instance before it asks for audio: before that, only a write where
        // the module may never write is its fault.
        check = check.outsideWritesOnly();
    }
    session_.checkBlock(check,
                        "process(start " + std::to_string(start) + ", count " +
                            std::to_string(count) + ")" + (opened_ ? "" : " before open") + note_,
                        pinNames_);
    lastEdges_ = 0;
    for (std::size_t index = 0; index < pins_.size(); ++index) {
        if (pins_[index].direction != PinDirection::Output ||
            pins_[index].datatype != PinDatatype::Audio) {
            continue;
        }
        for (const float level : instance_->output(static_cast<int32_t>(index))) {
            if (lastLevel_ &&
                std::bit_cast<uint32_t>(*lastLevel_) != std::bit_cast<uint32_t>(level)) {
                ++lastEdges_;
            }
            lastLevel_ = level;
        }
        break;  // the first output's edges
    }
    session_.keepEdges(lastEdges_);
    session_.keepAudioCounts();
}

void normalLife(Session& session, SinglePartRig& rig, int blocks) {
    rig.make();
    ModuleProperties properties{};
    rig.dispatch(ModuleOpcode::GetModuleProperties, 0, 0, reinterpret_cast<intptr_t>(&properties),
                 0.0f);
    rig.setSampleRate(44100.0f);
    rig.setBlockSize(256);
    rig.open();
    rig.sendDefaults();
    for (int block = 0; block < blocks && !session.failed(); ++block) {
        rig.process(0, 256);
    }
    rig.close();
}

}  // namespace kx::host::validate
