#include "bench/bench_host.h"

#include <cstdlib>
#include <cstring>

#include "single_part/interface_codes.h"
#include "single_part/module_entries.h"

namespace kx::bench {
namespace {

BenchHost* current = nullptr;

}  // namespace

BenchHost::BenchHost(const Settings& settings)
    : buffers_(3, std::vector<float>(static_cast<std::size_t>(settings.blockSize))),
      beatsPerSample_(settings.tempo / (60.0 * static_cast<double>(settings.sampleRate))) {
    current = this;
    record_ = createModule<BpmClock>(&answer);
    if (record_ == nullptr) {
        std::abort();
    }
    clock_ = static_cast<BpmClock*>(record_->owner);
    if (settings.perSample) {
        clock_->setProcessFunction(&BpmClock::generatePerSample);
    }
    info_.tempo = settings.tempo;
    info_.flags = settings.playing ? TimeInfoFlags::TransportPlaying : 0u;
    record_->dispatch(record_, ModuleOpcode::SetSampleRate, 0, 0, 0, settings.sampleRate);
    record_->dispatch(record_, ModuleOpcode::SetBlockSize, 0, settings.blockSize, 0, 0.0f);
    for (int32_t pin = 0; pin < 3; ++pin) {
        PinDescriptor descriptor{};
        record_->dispatch(record_, ModuleOpcode::GetPinDescriptor, pin, 0,
                          reinterpret_cast<intptr_t>(&descriptor), 0.0f);
        float* address = buffer(pin);
        std::memcpy(descriptor.variable, &address, sizeof address);
    }
    record_->dispatch(record_, ModuleOpcode::Open, 0, 0, 0, 0.0f);
    sendEvent(
        ModuleEvent{0, EventType::PinUpdate, PinState::ChangedOnce, settings.divide, 3, nullptr});
}

BenchHost::~BenchHost() {
    record_->dispatch(record_, ModuleOpcode::Close, 0, 0, 0, 0.0f);
    current = nullptr;
}

void BenchHost::sendEvent(const ModuleEvent& event) noexcept {
    ModuleEvent hostRecord = event;
    record_->dispatch(record_, ModuleOpcode::Event, 0, 0, reinterpret_cast<intptr_t>(&hostRecord),
                      0.0f);
}

void BenchHost::process(int32_t count) noexcept {
    record_->process(record_, 0, count);
    advance(count);
}

void BenchHost::advance(int32_t count) noexcept {
    hostClock_ += static_cast<uint32_t>(count);
    info_.beatPosition += static_cast<double>(count) * beatsPerSample_;
}

int32_t KX_CDECL BenchHost::answer(void*, int32_t opcode, int32_t, int32_t, intptr_t, float) {
    switch (opcode) {
    case ModuleService::TimeInfo:
        return static_cast<int32_t>(reinterpret_cast<intptr_t>(&current->info_));
    case ModuleService::SampleClock:
        return static_cast<int32_t>(current->hostClock_);
    case ModuleService::PinCount:
        return 4;
    default:
        return 0;
    }
}

}  // namespace kx::bench
