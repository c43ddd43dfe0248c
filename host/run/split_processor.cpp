#include "host/run/split_processor.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "host/run/host_error.h"
#include "host/run/pin_walk.h"
#include "host/run/plugin_calls.h"
#include "host/run/record_callback.h"
#include "split/interface_codes.h"

namespace kx::host {
namespace {

constexpr RecordFamily Processors{ProcessOpcode::Close, "the processing object is closed",
                                  PluginEntry::Dispatcher};

// The host's callback for processing objects; the editor side has its own, since the same
// opcode means a different service there.
constexpr HostCallback AnswerProcessor = &answerByRecord<SplitProcessor, CalledKind::Processor>;

// Time order on the sample clock's circle, seen from `origin`.
int32_t offsetFrom(uint32_t origin, uint32_t time) noexcept {
    return static_cast<int32_t>(time - origin);
}

// So many events in one block end the block's deliveries: an object that keeps sending
// events due at once would otherwise hold the host forever.
constexpr int32_t MaxDeliveriesPerBlock = 1 << 16;

}  // namespace

SplitProcessor::SplitProcessor(const SplitPlugin& plugin, const SplitObjectOptions& options)
    : library_(plugin.library()), record_(Processors, plugin.file()) {
    void* record =
        plugin.makeModule(options.moduleIndex, ModuleKind::Process,
                          options.withCallback ? AnswerProcessor : nullptr, options.hostData);
    if (record == nullptr) {
        throw HostError(plugin.path() + ": makeModule made no processing object");
    }
    record_.hold(static_cast<ProcessRecord*>(record), this);
}

// Closed here, while everything the object's last calls of the host reach is still there.
SplitProcessor::~SplitProcessor() { record_.closeQuietly(); }

int32_t SplitProcessor::dispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) {
    if (opcode == ProcessOpcode::SetBlockSize) {
        // The object takes the size it is told as its block: the buffers hold it before the
        // object hears of it, whoever sends the opcode.
        blockSize_ = b;
        for (std::vector<float>& buffer : buffers_) {
            if (!buffer.empty()) {
                buffer.resize(bufferSamples() + RoomPastBlock);
            }
        }
    }
    const int32_t result = record_.dispatch(opcode, a, b, p, f, probes_.misalignment());
    probes_.dispatched();
    if (closed()) {
        opened_ = false;
        pending_.clear();
    }
    return result;
}

bool SplitProcessor::pinDescriptor(int32_t index, PinDescriptor& descriptor) {
    const ProbeList::Lending lent(probes_, &descriptor, sizeof descriptor);
    return dispatch(ProcessOpcode::GetPinDescriptor, index, 0,
                    reinterpret_cast<intptr_t>(lent.address())) != 0;
}

const std::vector<PinDescriptor>& SplitProcessor::describePins() {
    if (!described_) {
        described_ = true;
        pins_ = walkPins("the processing object", [this](int32_t index, PinDescriptor& descriptor) {
            return pinDescriptor(index, descriptor);
        });
        positionPins_.clear();
        for (const PinDescriptor& descriptor : pins_) {
            if (keptOnProcessingSide(descriptor.flags)) {
                positionPins_.push_back(descriptor);
            }
        }
        if (!pins_.empty() && keptOnProcessingSide(pins_.back().flags) &&
            (pins_.back().flags & PinFlags::Repeating) != 0) {
            positionPins_.resize(pins_.size(), pins_.back());
        }
        PinDescriptor unknown{};
        unknown.direction = PinDirection::Input;
        positionPins_.resize(pins_.size(), unknown);
        buffers_.resize(pins_.size());
    }
    return pins_;
}

void SplitProcessor::setSampleRate(float sampleRate) {
    dispatch(ProcessOpcode::SetSampleRate, 0, 0, 0, sampleRate);
}

void SplitProcessor::setBlockSize(int32_t blockSize) {
    dispatch(ProcessOpcode::SetBlockSize, 0, blockSize);
}

std::size_t SplitProcessor::bufferSamples() const noexcept {
    return static_cast<std::size_t>(std::clamp(blockSize_, 1, MaxBufferSamples));
}

void SplitProcessor::open() {
    describePins();
    dispatch(ProcessOpcode::Open);
    opened_ = !closed();
}

void SplitProcessor::close() { dispatch(ProcessOpcode::Close); }

const ProcessBindingInfo& SplitProcessor::bindingInfo() {
    const int32_t address = dispatch(ProcessOpcode::GetBindingInfo);
    if (address == 0) {
        throw HostError("the processing object gave no binding record");
    }
    return *reinterpret_cast<const ProcessBindingInfo*>(static_cast<intptr_t>(address));
}

void SplitProcessor::requireOpen(const char* what) const {
    if (closed() || !opened_) {
        throw HostError(std::string("the processing object is not open: cannot ") + what);
    }
}

void SplitProcessor::deliverDueEvents(int32_t count) {
    const uint32_t start = clock_;
    for (int32_t delivered = 0; delivered < MaxDeliveriesPerBlock && !closed(); ++delivered) {
        // The earliest due event; of events with the same time, the one sent first.
        auto next = pending_.end();
        for (auto event = pending_.begin(); event != pending_.end(); ++event) {
            if (offsetFrom(start, event->time) >= count) {
                continue;
            }
            if (next == pending_.end() ||
                offsetFrom(start, event->time) < offsetFrom(start, next->time)) {
                next = event;
            }
        }
        if (next == pending_.end()) {
            break;
        }
        const ProcessEvent copy = *next;
        pending_.erase(next);
        clock_ = offsetFrom(start, copy.time) > 0 ? copy.time : start;  // overdue: at once
        deliver(copy);
    }
    clock_ = start;
}

void SplitProcessor::process(int32_t count) {
    requireOpen("process");
    if (count < 0) {
        count = 0;
    }
    deliverDueEvents(count);
    bufferClock_ = clock_;
    // The entry is read again for every block: the object may have bound another one.
    if (ObjectFunction entry = record_.get()->process) {
        // The object fills the block size it was told, from the start of each buffer.
        AudioBlock block{positionPins_, buffers_, 0, std::clamp(blockSize_, 0, MaxBufferSamples)};
        probes_.beforeBlock(block);
        auto* const owner = record_.get()->owner;
        const unsigned misalignment = probes_.misalignment();
        callPlugin(record_.file(), PluginEntry::Process, -1, clock_,
                   [this, entry, owner, misalignment] {
                       const ProbeList::AudioPathCall audioPath(probes_, AudioEntry::Process);
                       callEntry(entry, misalignment, owner);
                   });
        probes_.afterBlock(block);
    }
    clock_ += static_cast<uint32_t>(count);
}

void SplitProcessor::sendEvent(const ProcessEvent& event) {
    requireOpen("take an event");
    deliver(event);
}

void SplitProcessor::deliver(const ProcessEvent& event) {
    ProcessEvent copy = event;
    // The module reads the event; a probe may hand it over from another place.
    auto* handed = const_cast<ProcessEvent*>(
        static_cast<const ProcessEvent*>(probes_.handOver(&copy, sizeof copy, Handover::Event)));
    ProcessRecord* const record = record_.get();
    const unsigned misalignment = probes_.misalignment();
    callPlugin(record_.file(), PluginEntry::Event, -1, clock_,
               [this, record, handed, misalignment] {
                   const ProbeList::AudioPathCall audioPath(probes_, AudioEntry::EventDelivery);
                   callEntry(record->event, misalignment, record->owner, handed);
               });
}

std::span<float> SplitProcessor::audioBuffer(int32_t position) noexcept {
    if (position < 0 || static_cast<std::size_t>(position) >= buffers_.size() ||
        buffers_[static_cast<std::size_t>(position)].empty()) {
        return {};
    }
    return std::span<float>(buffers_[static_cast<std::size_t>(position)]).first(bufferSamples());
}

int32_t SplitProcessor::ownAnswer(int32_t opcode, int32_t a, intptr_t p) noexcept {
    const auto pinCount = static_cast<int32_t>(pins_.size());
    switch (opcode) {
    case ProcessService::PinQuery:
        return a >= 0 && a < pinCount ? 1 : 0;
    case ProcessService::SampleClock:
        return static_cast<int32_t>(clock_);
    case ProcessService::AudioBuffer: {
        if (a < 0 || a >= pinCount) {
            return 0;
        }
        try {
            std::vector<float>& buffer = buffers_[static_cast<std::size_t>(a)];
            if (buffer.capacity() < static_cast<std::size_t>(MaxBufferSamples + RoomPastBlock)) {
                // Room for the largest block at once: a later block size grows the buffer
                // in place, and the address the object keeps stays valid.
                buffer.reserve(static_cast<std::size_t>(MaxBufferSamples + RoomPastBlock));
            }
            buffer.resize(bufferSamples() + RoomPastBlock, 0.0f);
            return static_cast<int32_t>(reinterpret_cast<intptr_t>(buffer.data()));
        } catch (const std::exception&) {
            return 0;
        }
    }
    case ProcessService::BufferSampleClock:
        return static_cast<int32_t>(bufferClock_);
    case ProcessService::PinCount:
        return pinCount;
    case ProcessService::PostEvent:
        if (p == 0) {
            return 0;
        }
        try {
            // The event lives in the sender's frame: it is copied now.
            pending_.push_back(*reinterpret_cast<const ProcessEvent*>(p));
            return 1;
        } catch (const std::exception&) {
            return 0;
        }
    case ProcessService::ProcessChanged:
        ++processChanges_;
        return 0;
    default:  // output changes, service 4, idle and the rest are only logged
        return 0;
    }
}

int32_t SplitProcessor::answer(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept {
    const ProbeList::HostSide hostSide(probes_);
    HostCall call{opcode, a, b, p, f, 0, clock_};
    if (probes_.admits(call)) {
        call.result = ownAnswer(opcode, a, p);
    }
    probes_.answered(call);
    log_.record(call);
    return call.result;
}

}  // namespace kx::host
