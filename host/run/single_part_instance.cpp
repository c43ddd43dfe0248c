#include "host/run/single_part_instance.h"

#include <algorithm>
#include <cstring>

#include "host/run/host_error.h"
#include "host/run/pin_walk.h"
#include "host/run/plugin_calls.h"
#include "host/run/record_callback.h"
#include "single_part/interface_codes.h"

namespace kx::host {
namespace {

constexpr RecordFamily Instances{ModuleOpcode::Close, "the instance is closed",
                                 PluginEntry::Dispatcher};

}  // namespace

SinglePartInstance::SinglePartInstance(const SinglePartPlugin& plugin)
    : library_(plugin.library()), record_(Instances, plugin.file()) {
    ModuleRecord* record = callPlugin(record_.file(), PluginEntry::Main, -1, -1, [&plugin] {
        return plugin.mainEntry()(&answerByRecord<SinglePartInstance, CalledKind::SinglePart>);
    });
    if (record == nullptr) {
        throw HostError(plugin.path() + ": main made no instance");
    }
    record_.hold(record, this);
}

// Closed here, while everything the module's last calls of the host reach is still there.
SinglePartInstance::~SinglePartInstance() { record_.closeQuietly(); }

int32_t SinglePartInstance::dispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) {
    const int32_t result = record_.dispatch(opcode, a, b, p, f, probes_.misalignment());
    probes_.dispatched();
    return result;
}

bool SinglePartInstance::moduleProperties(ModuleProperties& properties) {
    const ProbeList::Lending lent(probes_, &properties, sizeof properties);
    return dispatch(ModuleOpcode::GetModuleProperties, 0, 0,
                    reinterpret_cast<intptr_t>(lent.address())) != 0;
}

bool SinglePartInstance::pinDescriptor(int32_t index, PinDescriptor& descriptor) {
    const ProbeList::Lending lent(probes_, &descriptor, sizeof descriptor);
    return dispatch(ModuleOpcode::GetPinDescriptor, index, 0,
                    reinterpret_cast<intptr_t>(lent.address())) != 0;
}

void SinglePartInstance::setSampleRate(float sampleRate) {
    transport_.setSampleRate(static_cast<double>(sampleRate));
    dispatch(ModuleOpcode::SetSampleRate, 0, 0, 0, sampleRate);
}

void SinglePartInstance::setBlockSize(int32_t blockSize) {
    dispatch(ModuleOpcode::SetBlockSize, 0, blockSize);
}

void SinglePartInstance::describePins() {
    if (described_) {
        return;
    }
    described_ = true;
    pins_ = walkPins("the module", [this](int32_t index, PinDescriptor& descriptor) {
        return pinDescriptor(index, descriptor);
    });
    buffers_.resize(pins_.size());
}

void SinglePartInstance::open() {
    describePins();
    dispatch(ModuleOpcode::Open);
}

void SinglePartInstance::close() { dispatch(ModuleOpcode::Close); }

void SinglePartInstance::sendEvent(const ModuleEvent& event) {
    // The host's record is the event's first five fields and nothing after them. It is the
    // instance's own, not a stack copy: a module that keeps the pointer past the call reads
    // this instance's last event, whatever other instances the host drives meanwhile.
    eventRecord_ = event;
    eventRecord_.next = nullptr;
    const void* handed = probes_.handOver(&eventRecord_, HostEventSize, Handover::Event);
    dispatch(ModuleOpcode::Event, 0, 0, reinterpret_cast<intptr_t>(handed));
}

void SinglePartInstance::setPin(int32_t pin, int32_t value, uint32_t time, int32_t state) {
    sendEvent(ModuleEvent{time, EventType::PinUpdate, state, value, pin, nullptr});
}

void SinglePartInstance::setPinNow(int32_t pin, int32_t value, int32_t state) {
    setPin(pin, value, clock_, state);
}

AudioBlock SinglePartInstance::placeBuffers(int32_t start, int32_t count) {
    const std::size_t needed = static_cast<std::size_t>(start) + static_cast<std::size_t>(count);
    const bool outputsFilled = probes_.fillsOutputs();
    for (std::size_t index = 0; index < pins_.size(); ++index) {
        if (holdsSamples(pins_[index])) {
            std::vector<float>& buffer = buffers_[index];
            if (buffer.size() < needed) {
                buffer.resize(needed);
            }
            if (!outputsFilled || pins_[index].direction != PinDirection::Output) {
                std::fill(buffer.begin(), buffer.end(), 0.0f);
            }
        }
    }
    feedInputs(start, count);
    // The probes see the inputs as the module will.
    AudioBlock block{pins_, buffers_, start, count};
    probes_.beforeBlock(block);
    // The host writes each buffer's address, where the probes left it, into the module's
    // member for the pin.
    for (std::size_t index = 0; index < pins_.size(); ++index) {
        if (holdsSamples(pins_[index])) {
            float* address = buffers_[index].data();
            std::memcpy(pins_[index].variable, &address, sizeof address);
        }
    }
    return block;
}

void SinglePartInstance::feedInputs(int32_t start, int32_t count) {
    if (!inputFeed_ || count <= 0) {
        return;
    }
    for (std::size_t index = 0; index < pins_.size(); ++index) {
        if (pins_[index].direction == PinDirection::Input && holdsSamples(pins_[index])) {
            inputFeed_(static_cast<int32_t>(index), std::span<float>(buffers_[index])
                                                        .subspan(static_cast<std::size_t>(start),
                                                                 static_cast<std::size_t>(count)));
        }
    }
}

void SinglePartInstance::process(int32_t start, int32_t count) {
    if (closed()) {
        throw HostError("the instance is closed");
    }
    describePins();
    const AudioBlock block = placeBuffers(start, count < 0 ? 0 : count);
    timeInfo_ = transport_.beginBlock(start);
    bufferClock_ = clock_ - static_cast<uint32_t>(start);
    lastStart_ = start;
    lastCount_ = count < 0 ? 0 : count;
    ModuleRecord* const record = record_.get();
    const unsigned misalignment = probes_.misalignment();
    callPlugin(record_.file(), PluginEntry::Process, -1, clock_,
               [this, record, start, count, misalignment] {
                   const ProbeList::AudioPathCall audioPath(probes_, AudioEntry::Process);
                   callEntry(record->process, misalignment, record, start, count);
               });
    probes_.afterBlock(block);
    transport_.endBlock(count);
    clock_ += static_cast<uint32_t>(lastCount_);
}

std::span<const float> SinglePartInstance::output(int32_t pin) const {
    const std::span<const float> whole = buffer(pin);
    if (whole.empty()) {
        return {};
    }
    return whole.subspan(static_cast<std::size_t>(lastStart_),
                         static_cast<std::size_t>(lastCount_));
}

std::span<const float> SinglePartInstance::buffer(int32_t pin) const {
    const auto index = static_cast<std::size_t>(pin);
    return pin < 0 || index >= buffers_.size() ? std::span<const float>{}
                                               : std::span<const float>(buffers_[index]);
}

int32_t SinglePartInstance::ownAnswer(int32_t opcode, int32_t a) const noexcept {
    const auto pinCount = static_cast<int32_t>(pins_.size());
    switch (opcode) {
    case ModuleService::PinQuery:
        return a >= 0 && a < pinCount ? 1 : 0;
    case ModuleService::SampleClock:
        return static_cast<int32_t>(clock_);
    case ModuleService::BufferSampleClock:
        return static_cast<int32_t>(bufferClock_);
    case ModuleService::TimeInfo:
        // The interface gives the record up to its flags byte at offset 84.
        return static_cast<int32_t>(reinterpret_cast<intptr_t>(
            probes_.handOver(timeInfo_, offsetof(TimeInfo, flags) + 1, Handover::TimeInfo)));
    case ModuleService::PinCount:
        return pinCount;
    default:  // output changes, text pin updates and the rest are only logged
        return 0;
    }
}

int32_t SinglePartInstance::answer(int32_t opcode, int32_t a, int32_t b, intptr_t p,
                                   float f) noexcept {
    const ProbeList::HostSide hostSide(probes_);
    HostCall call{opcode, a, b, p, f, ownAnswer(opcode, a), clock_};
    probes_.answered(call);
    log_.record(call);
    return call.result;
}

}  // namespace kx::host
