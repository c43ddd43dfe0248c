#include "split/process_module_base.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#include "split/interface_codes.h"

namespace kx {
namespace {

// The answer to opcode 13, shared by every processing object of the library: each request
// overwrites it, so the host reads it before it asks again.
ProcessBindingInfo bindingInfo{};

}  // namespace

ProcessModuleBase::ProcessModuleBase(HostCallback hostCallback, uint32_t hostData) noexcept
    : hostCallback_(hostCallback) {
    std::memset(&record_, 0, sizeof record_);
    record_.magic = ProcessRecord::Magic;
    record_.version = 1;
    record_.hostData = hostData;
    record_.owner = this;
    record_.dispatch = Entries::DispatchEntry;
    record_.process = &ProcessModuleBase::emptyProcess;
    record_.event = Entries::ObjectEntry<&ProcessModuleBase::onEvent, ProcessEvent>;
    binding_ = ProcessBinding{&ProcessModuleBase::emptyProcess, 0, 0, 0};
}

ProcessModuleBase::~ProcessModuleBase() {
    delete[] pins_;
    // The record is freed with the object and not valid after close. The cleared mark only
    // keeps the stale bytes from looking like a live record; it makes no call safe.
    record_.magic = 0;
}

void ProcessModuleBase::emptyProcess(ProcessModuleBase*) noexcept {}

void ProcessModuleBase::onPinUpdate(ProcessPin&) noexcept {}
void ProcessModuleBase::close() noexcept {}
void ProcessModuleBase::reservedHook(int32_t, int32_t) noexcept {}
void ProcessModuleBase::setSampleRate(float sampleRate) noexcept { sampleRate_ = sampleRate; }
void ProcessModuleBase::setBlockSize(int32_t blockSize) noexcept { blockSize_ = blockSize; }
float ProcessModuleBase::getSampleRate() const noexcept { return sampleRate_; }
int32_t ProcessModuleBase::getBlockSize() const noexcept { return blockSize_; }
bool ProcessModuleBase::getPinDescriptor(int32_t, PinDescriptor&) noexcept { return false; }
bool ProcessModuleBase::reservedQueryA(intptr_t) noexcept { return false; }
bool ProcessModuleBase::reservedQueryB(intptr_t) noexcept { return false; }
void ProcessModuleBase::onDispatch8() noexcept {}
void ProcessModuleBase::onDispatch8Value(int32_t) noexcept {}
void ProcessModuleBase::onEventType2(uint32_t, int32_t, int16_t) noexcept {}
void ProcessModuleBase::onDispatch12(int32_t, int32_t, intptr_t) noexcept {}

int32_t ProcessModuleBase::callHost(int32_t opcode, int32_t a, int32_t b, intptr_t p,
                                    float f) noexcept {
    if (hostCallback_ == nullptr) {
        return 0;
    }
    return hostCallback_(&record_, opcode, a, b, p, f);
}

uint32_t ProcessModuleBase::hostSampleClock() noexcept {
    return static_cast<uint32_t>(callHost(ProcessService::SampleClock));
}

bool ProcessModuleBase::queryPinDescriptor(int32_t index, PinDescriptor& descriptor) noexcept {
    std::memset(&descriptor, 0, sizeof descriptor);
    return getPinDescriptor(index, descriptor);
}

int32_t ProcessModuleBase::dispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p,
                                    float f) noexcept {
    switch (static_cast<uint32_t>(opcode)) {
    case ProcessOpcode::Open:
        open();
        return 0;
    case ProcessOpcode::Close:
        close();
        return 1;
    case ProcessOpcode::SetSampleRate:
        setSampleRate(f);
        return 0;
    case ProcessOpcode::SetBlockSize:
        setBlockSize(b);
        return 0;
    case ProcessOpcode::GetPinDescriptor:
        return p != 0 && getPinDescriptor(a, *reinterpret_cast<PinDescriptor*>(p)) ? 1 : 0;
    case ProcessOpcode::Dispatch8:
        onDispatch8();
        if (a > 0) {
            onDispatch8Value(a);
        }
        return 0;
    case ProcessOpcode::Dispatch12:
        onDispatch12(b, a, p);
        return 0;
    case ProcessOpcode::GetBindingInfo:
        bindingInfo = ProcessBindingInfo{1, sizeof(ProcessBinding), &binding_, 0};
        return static_cast<int32_t>(reinterpret_cast<intptr_t>(&bindingInfo));
    default:
        return 0;
    }
}

void ProcessModuleBase::onEvent(const ProcessEvent& event) noexcept {
    switch (event.type) {
    case ProcessEventType::PinUpdate:
        // The host names only positions that the table has; anything else, and a position
        // that open left unbound, has no pin to reach.
        if (event.target >= 0 && event.target < pinCount_ && pins_[event.target].bound()) {
            pins_[event.target].update(event.a);
        }
        break;
    case ProcessEventType::Data:
        onEventType2(event.time, event.a, static_cast<int16_t>(event.b & 0xFFFF));
        break;
    case ProcessEventType::DeferredCall:
        if (event.target != 0) {
            reinterpret_cast<ObjectFunction>(event.target)(this);
        }
        break;
    default:
        break;
    }
}

int32_t ProcessModuleBase::postEvent(uint32_t time, int32_t type, int32_t a, int32_t b,
                                     intptr_t target) noexcept {
    ProcessEvent event{time, type, a, b, target, 0};
    return callHost(ProcessService::PostEvent, 0, 0, reinterpret_cast<intptr_t>(&event));
}

int32_t ProcessModuleBase::scheduleCall(uint32_t time, ObjectFunction function) noexcept {
    return postEvent(time, ProcessEventType::DeferredCall, 0, 0,
                     reinterpret_cast<intptr_t>(function));
}

void ProcessModuleBase::setProcessFunction(const ProcessBinding& binding) noexcept {
    const bool sameQualifiers = binding.qualifier1 == binding_.qualifier1 &&
                                binding.qualifier2 == binding_.qualifier2 &&
                                binding.qualifier3 == binding_.qualifier3;
    if (binding.code == binding_.code && (binding_.code == nullptr || sameQualifiers)) {
        return;
    }
    binding_ = binding;
    record_.process = binding.code;
    callHost(ProcessService::ProcessChanged);
}

void ProcessModuleBase::open() noexcept {
    if (opened_) {
        return;  // the host opens once; a second open keeps the table it has
    }
    opened_ = true;
    buildPinTable();
}

void ProcessModuleBase::buildPinTable() noexcept {
    int32_t count = callHost(ProcessService::PinCount);
    if (count > 0) {
        if (static_cast<std::size_t>(count) <=
            std::numeric_limits<std::size_t>::max() / sizeof(ProcessPin)) {
            pins_ = new (std::nothrow) ProcessPin[static_cast<std::size_t>(count)];
        }
        if (pins_ == nullptr) {
            count = 0;  // no table: the walk binds nothing
        }
    }
    pinCount_ = count > 0 ? count : 0;

    // Kept descriptors take positions 0, 1, 2 ... in the order of their indices; once every
    // position is bound the walk asks for one more descriptor and stops without looking at it.
    PinDescriptor descriptor;
    int32_t described = 0;  // descriptors looked at
    int32_t bound = 0;
    for (bool answered = queryPinDescriptor(0, descriptor); answered && bound < pinCount_;
         answered = queryPinDescriptor(described, descriptor)) {
        if (keptOnProcessingSide(descriptor.flags)) {
            pins_[bound].init(this, bound, descriptor.datatype, descriptor.variable);
            ++bound;
        }
        ++described;
    }
    if (described == 0) {
        return;
    }
    // The host may count more pins than we keep: a Repeating flag on the last descriptor
    // looked at repeats that pin, with storage of its own, for every one of them.
    queryPinDescriptor(described - 1, descriptor);
    if (keptOnProcessingSide(descriptor.flags) && (descriptor.flags & PinFlags::Repeating) != 0) {
        for (int32_t position = bound; position < pinCount_; ++position) {
            pins_[position].init(this, position, descriptor.datatype, nullptr);
        }
    }
}

}  // namespace kx
