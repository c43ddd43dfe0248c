#include "host/run/single_part_host.h"

#include <bit>
#include <cstring>
#include <utility>

#include "common/time_info.h"
#include "host/run/host_error.h"
#include "host/run/pin_walk.h"
#include "host/run/plugin_calls.h"
#include "host/run/realtime_watch.h"
#include "host/run/record_callback.h"
#include "single_part/interface_codes.h"

namespace kx::host {
namespace {

constexpr RecordFamily Instances{ModuleOpcode::Close, "the instance is closed",
                                 PluginEntry::Dispatcher};

}  // namespace

SinglePartPlugin::SinglePartPlugin(const std::string& path) : SinglePartPlugin(loadLibrary(path)) {}

SinglePartPlugin::SinglePartPlugin(std::shared_ptr<const PluginLibrary> library)
    : library_(std::move(library)),
      main_(reinterpret_cast<MainEntry>(library_->requireSymbol("main"))) {}

SinglePartInstance::SinglePartInstance(const SinglePartPlugin& plugin)
    : library_(plugin.library()), record_(Instances, plugin.file()) {
    ModuleRecord* record = callPlugin(record_.file(), PluginEntry::Main, -1, -1, [&plugin] {
        return plugin.mainEntry()(&answerByRecord<SinglePartInstance>);
    });
    if (record == nullptr) {
        throw HostError(plugin.path() + ": main made no instance");
    }
    record_.hold(record, this);
}

// Closed here, while everything the module's last calls of the host reach is still there.
SinglePartInstance::~SinglePartInstance() { record_.closeQuietly(); }

int32_t SinglePartInstance::dispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) {
    return record_.dispatch(opcode, a, b, p, f, misalignment_);
}

bool SinglePartInstance::moduleProperties(ModuleProperties& properties) {
    return dispatch(ModuleOpcode::GetModuleProperties, 0, 0,
                    reinterpret_cast<intptr_t>(&properties)) != 0;
}

bool SinglePartInstance::pinDescriptor(int32_t index, PinDescriptor& descriptor) {
    return dispatch(ModuleOpcode::GetPinDescriptor, index, 0,
                    reinterpret_cast<intptr_t>(&descriptor)) != 0;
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
    if (reportedPinCount_ < 0) {
        reportedPinCount_ = static_cast<int32_t>(pins_.size());
    }
}

void SinglePartInstance::open() {
    describePins();
    dispatch(ModuleOpcode::Open);
}

void SinglePartInstance::close() { dispatch(ModuleOpcode::Close); }

void SinglePartInstance::setGuardedRecords(bool guarded) {
    timeInfoPage_ = guarded ? std::make_unique<GuardedPage>() : nullptr;
    eventPage_ = guarded ? std::make_unique<GuardedPage>() : nullptr;
}

intptr_t SinglePartInstance::handOver(const void* bytes, std::size_t size,
                                      GuardedPage* page) noexcept {
    if (bytes == nullptr || page == nullptr) {
        return reinterpret_cast<intptr_t>(bytes);
    }
    return reinterpret_cast<intptr_t>(page->place(bytes, size));
}

void SinglePartInstance::sendEvent(const ModuleEvent& event) {
    // The host's record is the event's first five fields and nothing after them.
    ModuleEvent hostRecord = event;
    hostRecord.next = nullptr;
    dispatch(ModuleOpcode::Event, 0, 0, handOver(&hostRecord, HostEventSize, eventPage_.get()));
}

void SinglePartInstance::setPin(int32_t pin, int32_t value, uint32_t time, int32_t state) {
    sendEvent(ModuleEvent{time, EventType::PinUpdate, state, value, pin, nullptr});
}

void SinglePartInstance::setPinNow(int32_t pin, int32_t value, int32_t state) {
    setPin(pin, value, clock_, state);
}

void SinglePartInstance::placeBuffers(int32_t start, int32_t count) {
    const auto needed = static_cast<std::size_t>(start) + static_cast<std::size_t>(count) +
                        static_cast<std::size_t>(GuardSamples);
    for (std::size_t index = 0; index < pins_.size(); ++index) {
        const PinDescriptor& pin = pins_[index];
        if (pin.datatype != PinDatatype::Audio || pin.variable == nullptr) {
            continue;
        }
        std::vector<float>& buffer = buffers_[index];
        if (buffer.size() < needed) {
            buffer.resize(needed);
        }
        const float fill =
            pin.direction == PinDirection::Output ? std::bit_cast<float>(MarkedNan) : 0.0f;
        std::fill(buffer.begin(), buffer.end(), fill);
        // The host writes the buffer's address into the module's member for the pin.
        float* address = buffer.data();
        std::memcpy(pin.variable, &address, sizeof address);
    }
}

void SinglePartInstance::process(int32_t start, int32_t count) {
    if (closed()) {
        throw HostError("the instance is closed");
    }
    describePins();
    placeBuffers(start, count < 0 ? 0 : count);
    if (inputFeed_ && count > 0) {
        for (std::size_t index = 0; index < pins_.size(); ++index) {
            const PinDescriptor& pin = pins_[index];
            if (pin.direction == PinDirection::Input && pin.datatype == PinDatatype::Audio &&
                pin.variable != nullptr) {
                inputFeed_(
                    static_cast<int32_t>(index),
                    std::span<float>(buffers_[index])
                        .subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
            }
        }
    }
    timeInfo_ = transport_.beginBlock(start);
    bufferClock_ = clock_ - static_cast<uint32_t>(start);
    lastStart_ = start;
    lastCount_ = count < 0 ? 0 : count;
    if (timeInfoOverride_ && timeInfo_ != nullptr) {
        timeInfo_ = &*timeInfoOverride_;
    }
    ModuleRecord* const record = record_.get();
    callPlugin(record_.file(), PluginEntry::Process, -1, clock_, [this, record, start, count] {
        const realtime::AudioPathScope audioPath(realtime::AudioEntry::Process);
        callEntry(record->process, misalignment_, record, start, count);
    });
    checkBuffers();
    transport_.endBlock(count);
    clock_ += static_cast<uint32_t>(lastCount_);
}

void SinglePartInstance::checkBuffers() {
    blockCheck_ = BlockCheck{};
    for (std::size_t index = 0; index < pins_.size(); ++index) {
        if (pins_[index].direction == PinDirection::Output && !buffers_[index].empty()) {
            checkOutput(buffers_[index], lastStart_, lastCount_, blockCheck_);
        }
    }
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

int32_t SinglePartInstance::answer(int32_t opcode, int32_t a, int32_t b, intptr_t p,
                                   float f) noexcept {
    int32_t result = 0;
    switch (opcode) {
    case ModuleService::PinQuery:
        result = a >= 0 && a < reportedPinCount_ ? 1 : 0;
        break;
    case ModuleService::SampleClock:
        result = static_cast<int32_t>(clock_);
        break;
    case ModuleService::BufferSampleClock:
        result = static_cast<int32_t>(bufferClock_);
        break;
    case ModuleService::TimeInfo:
        // The interface gives the record up to its flags byte at offset 84.
        result = static_cast<int32_t>(
            handOver(timeInfo_, offsetof(TimeInfo, flags) + 1, timeInfoPage_.get()));
        break;
    case ModuleService::PinCount:
        result = reportedPinCount_ < 0 ? 0 : reportedPinCount_;
        break;
    default:  // output changes, text pin updates and the rest are only logged
        break;
    }
    log_.record(HostCall{opcode, a, b, p, f, result, clock_});
    return result;
}

}  // namespace kx::host
