#include "single_part/module_base.h"

#include <cstring>
#include <new>

#include "single_part/interface_codes.h"

namespace kx {
namespace {

// An unnamed datatype: an update stores nothing, as for a pin without a variable.
constexpr auto StoresNothing = static_cast<PinDatatype>(2);

// The room the queue reserves at open: a node for every eighth sample of a block (a host
// seldom sends more events than that, and the queue grows at delivery when one does), at
// least a few and at most 32 Ki nodes. Reserved room is written only as events use it, but
// at small blocks the room is a few small pieces that all count: kept to what a block needs,
// an instance stays within twice its output buffers.
constexpr int32_t SamplesPerPoolNode = 8;
constexpr int32_t FewestPoolNodes = 8;
constexpr int32_t MostPoolNodes = 32768;

int32_t poolNodesFor(int32_t blockSize) noexcept {
    const int32_t nodes = blockSize / SamplesPerPoolNode;
    if (nodes < FewestPoolNodes) {
        return FewestPoolNodes;
    }
    return nodes > MostPoolNodes ? MostPoolNodes : nodes;
}

}  // namespace

ModuleBase::ModuleBase(HostCallback hostCallback) noexcept : hostCallback_(hostCallback) {
    std::memset(&record_, 0, sizeof record_);
    record_.magic = ModuleRecord::Magic;
    record_.dispatch = Entries::DispatchEntry;
    record_.owner = this;
    record_.reserved28 = 1;
    record_.process = ProcessEntry;
}

ModuleBase::~ModuleBase() {
    delete[] pins_;
    // The record is freed with the object and not valid after close. The cleared mark only
    // keeps the stale bytes from looking like a live record; it makes no call safe.
    record_.magic = 0;
}

void ModuleBase::onPinUpdate(ModulePin&) noexcept {}
void ModuleBase::close() noexcept {}
void ModuleBase::reservedHook(int32_t, int32_t) noexcept {}
void ModuleBase::setSampleRate(float sampleRate) noexcept { sampleRate_ = sampleRate; }
void ModuleBase::setBlockSize(int32_t blockSize) noexcept { blockSize_ = blockSize; }
float ModuleBase::getSampleRate() const noexcept { return sampleRate_; }
int32_t ModuleBase::getBlockSize() const noexcept { return blockSize_; }
bool ModuleBase::getModuleProperties(ModuleProperties&) noexcept { return false; }
bool ModuleBase::getPinDescriptor(int32_t, PinDescriptor&) noexcept { return false; }
bool ModuleBase::onDispatch5(intptr_t) noexcept { return false; }
bool ModuleBase::onDispatch4(intptr_t) noexcept { return false; }
void ModuleBase::onEventType2(uint32_t, int32_t, int16_t) noexcept {}
void ModuleBase::doNothing(int32_t, int32_t) noexcept {}

void ModuleBase::runStoredOperation(ModuleBase& module, int32_t start, int32_t count) noexcept {
    (module.*module.process_)(start, count);
}

void ModuleBase::processInBlock(ModuleRecord* record, int32_t start, int32_t count) noexcept {
    if (ModuleBase* module = Entries::objectOf(record)) {
        module->processBlock(start, count);
    }
}

void ModuleBase::resyncClock() noexcept {
    sampleClock_ = static_cast<uint32_t>(callHost(ModuleService::SampleClock));
}

int32_t ModuleBase::callHost(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept {
    if (hostCallback_ == nullptr) {
        return 0;
    }
    return hostCallback_(&record_, opcode, a, b, p, f);
}

int32_t ModuleBase::dispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept {
    switch (opcode) {
    case ModuleOpcode::Open:
        open();
        return 0;
    case ModuleOpcode::Close:
        close();
        return 0;
    case ModuleOpcode::SetSampleRate:
        setSampleRate(f);
        return 0;
    case ModuleOpcode::SetBlockSize:
        setBlockSize(b);
        return 0;
    case ModuleOpcode::Dispatch4:
        return onDispatch4(p) ? 1 : 0;
    case ModuleOpcode::Dispatch5:
        return onDispatch5(p) ? 1 : 0;
    case ModuleOpcode::GetPinDescriptor:
        return p != 0 && getPinDescriptor(a, *reinterpret_cast<PinDescriptor*>(p)) ? 1 : 0;
    case ModuleOpcode::Event:
        if (p != 0) {
            // The host's record is the first five fields only: copy exactly those bytes.
            ModuleEvent event{};
            std::memcpy(&event, reinterpret_cast<const void*>(p), HostEventSize);
            acceptHostEvent(event);
        }
        return 0;
    case ModuleOpcode::ResyncClock:
        resyncClock();
        return 0;
    case ModuleOpcode::GetModuleProperties:
        return p != 0 && getModuleProperties(*reinterpret_cast<ModuleProperties*>(p)) ? 1 : 0;
    case ModuleOpcode::QueueEmpty:
        return events_.empty() ? 1 : 0;
    default:
        return 0;
    }
}

void ModuleBase::acceptHostEvent(const ModuleEvent& event) noexcept {
    // A deferred call names code of the module's own and is queued only by the module: the
    // host cannot send one. Anything else is queued, before open too (a host may restore a
    // patch's pin values first): the pin table exists by the time a block applies it.
    if (event.type == EventType::DeferredCall) {
        return;
    }
    insertEvent(event);
}

void ModuleBase::open() noexcept {
    sampleClock_ = static_cast<uint32_t>(callHost(ModuleService::SampleClock));
    buildPinTable();
    events_.reserve(poolNodesFor(blockSize_));
}

void ModuleBase::buildPinTable() noexcept {
    delete[] pins_;
    pins_ = nullptr;
    pinCount_ = 0;

    // The host asks for pins one index at a time until it gets false; so do we.
    PinDescriptor descriptor{};
    int32_t described = 0;
    while (getPinDescriptor(described, descriptor)) {
        ++described;
    }
    if (described == 0) {
        return;  // a module without pins gets no pin objects, whatever the host counts
    }

    int32_t count = callHost(ModuleService::PinCount);
    if (count < described) {
        count = described;
    }
    pins_ = new (std::nothrow) ModulePin[static_cast<uint32_t>(count)];
    if (pins_ == nullptr && count > described) {
        count = described;  // the host's extra pins cannot be had: keep the described ones
        pins_ = new (std::nothrow) ModulePin[static_cast<uint32_t>(count)];
    }
    if (pins_ == nullptr) {
        return;
    }
    pinCount_ = count;

    // The second walk stays inside the first count, whatever the module answers now; a pin
    // it no longer describes keeps its index and stores nothing.
    int32_t walked = 0;
    while (walked < described && getPinDescriptor(walked, descriptor)) {
        pins_[walked].init(this, walked, descriptor.datatype, descriptor.variable);
        ++walked;
    }
    for (int32_t i = walked; i < described; ++i) {
        pins_[i].init(this, i, StoresNothing, nullptr);
    }
    // The extra pins that the host keeps beyond the described ones carry the last described
    // pin's index and share its variable.
    const int32_t last = described - 1;
    getPinDescriptor(last, descriptor);
    for (int32_t i = described; i < count; ++i) {
        pins_[i].init(this, last, descriptor.datatype, descriptor.variable);
    }
}

bool ModuleBase::insertEvent(const ModuleEvent& event) noexcept { return events_.insert(event); }

bool ModuleBase::queueDeferredCall(uint32_t time, DeferredOperation operation) noexcept {
    return events_.insertCall(time, DeferredCall{this, operation});
}

void ModuleBase::onEvent(ModuleEvent& event) noexcept {
    switch (event.type) {
    case EventType::PinUpdate:
        // The host sends only indexes that the table has; anything else has no pin to reach.
        if (event.target >= 0 && event.target < pinCount_) {
            pin(event.target).update(event.a, event.b);
        }
        break;
    case EventType::Data:
        onEventType2(event.time, event.a, static_cast<int16_t>(event.b));
        break;
    case EventType::DeferredCall: {
        // The call lives in the event's node and is released with it.
        auto* call = reinterpret_cast<DeferredCall*>(event.target);
        event.target = 0;
        if (call != nullptr) {
            (call->target->*call->operation)();
        }
        break;
    }
    default:
        break;
    }
}

// With no event queued (the common block) the whole block is one run; otherwise the block
// is split at the events, apart from this function, so that the common block's path stays
// short.
void ModuleBase::processBlock(int32_t start, int32_t count) noexcept {
    if (count < 0) {
        return;
    }
    if (!events_.empty()) {
        processAroundEvents(start, count);
        return;
    }
    run_(*this, start, count);
    sampleClock_ += static_cast<uint32_t>(count);
}

void ModuleBase::processAroundEvents(int32_t start, int32_t count) noexcept {
    const uint32_t end = sampleClock_ + static_cast<uint32_t>(count);
    int32_t remaining = count;
    while (!events_.empty()) {
        // Stamps are measured from the clock by their signed distance, so a block across the
        // wrap of the 32-bit clock finds its events; one stamped before the clock is overdue
        // and applies at once.
        const auto ahead = static_cast<int32_t>(events_.frontTime() - sampleClock_);
        int32_t run = remaining;
        if (ahead < remaining) {
            run = ahead < 0 ? 0 : ahead;
        }
        if (run != 0) {
            run_(*this, start, run);
            sampleClock_ += static_cast<uint32_t>(run);
            remaining -= run;
            if (remaining == 0) {
                return;  // the event stays queued for a later block
            }
            start += run;
        }
        // Unlinked before it is applied, so that whatever it queues is seen by this loop.
        ModuleEvent* event = events_.popFront();
        onEvent(*event);
        events_.release(event);
    }
    run_(*this, start, remaining);
    sampleClock_ = end;
}

}  // namespace kx
