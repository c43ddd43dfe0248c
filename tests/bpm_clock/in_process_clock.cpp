#include "tests/bpm_clock/in_process_clock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "single_part/interface_codes.h"
#include "single_part/module_entries.h"

namespace kx::test {
namespace {

// Which host object serves which record: the callback is one function for all of them.
std::vector<std::pair<const void*, InProcessClock*>>& served() {
    static std::vector<std::pair<const void*, InProcessClock*>> records;
    return records;
}

}  // namespace

InProcessClock::InProcessClock(bool perSample, float sampleRate, uint32_t startClock)
    : buffers_(3, std::vector<float>(BufferLength)), hostClock_(startClock) {
    record_ = createModule<ReferenceClock>(&answer);
    if (record_ == nullptr) {
        std::abort();  // the test program is out of memory
    }
    clock_ = static_cast<ReferenceClock*>(record_->owner);
    if (perSample) {
        clock_->usePerSample();
    }
    served().emplace_back(record_, this);
    dispatch(ModuleOpcode::SetSampleRate, 0, 0, 0, sampleRate);
    for (int32_t pin :
         {bpm_clock::Pin::PulseOut, bpm_clock::Pin::TempoOut, bpm_clock::Pin::TransportRun}) {
        PinDescriptor descriptor{};
        dispatch(ModuleOpcode::GetPinDescriptor, pin, 0, reinterpret_cast<intptr_t>(&descriptor));
        float* address = buffers_[static_cast<std::size_t>(pin)].data();
        std::memcpy(descriptor.variable, &address, sizeof address);
    }
    dispatch(ModuleOpcode::Open);
}

InProcessClock::~InProcessClock() {
    dispatch(ModuleOpcode::Close);
    std::erase_if(served(), [this](const auto& entry) { return entry.second == this; });
}

int32_t InProcessClock::dispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) {
    return record_->dispatch(record_, opcode, a, b, p, f);
}

void InProcessClock::sendEvent(const ModuleEvent& event) {
    ModuleEvent hostRecord = event;
    dispatch(ModuleOpcode::Event, 0, 0, reinterpret_cast<intptr_t>(&hostRecord));
}

void InProcessClock::process(int32_t start, int32_t count, const TimeInfo* timeInfo) {
    for (auto& buffer : buffers_) {
        std::fill(buffer.begin(), buffer.end(), std::numeric_limits<float>::quiet_NaN());
    }
    timeInfo_ = timeInfo;
    record_->process(record_, start, count);
    hostClock_ += static_cast<uint32_t>(std::max(count, 0));
}

int32_t KX_CDECL InProcessClock::answer(void* record, int32_t opcode, int32_t a, int32_t b,
                                        intptr_t p, float f) {
    const auto found = std::find_if(served().begin(), served().end(),
                                    [record](const auto& entry) { return entry.first == record; });
    if (found == served().end()) {
        return 0;
    }
    InProcessClock& host = *found->second;
    int32_t result = 0;
    switch (opcode) {
    case ModuleService::SampleClock:
        result = static_cast<int32_t>(host.hostClock_);
        break;
    case ModuleService::TimeInfo:
        result = static_cast<int32_t>(reinterpret_cast<intptr_t>(host.timeInfo_));
        break;
    case ModuleService::PinCount:
        result = bpm_clock::Pin::Count;
        break;
    default:
        break;
    }
    host.calls_.push_back(host::HostCall{opcode, a, b, p, f, result, host.hostClock_});
    return result;
}

}  // namespace kx::test
