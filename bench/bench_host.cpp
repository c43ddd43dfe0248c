#include "bench/bench_host.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "single_part/interface_codes.h"
#include "single_part/module_entries.h"

namespace kx::bench {
namespace {

BenchHost* current = nullptr;

constexpr std::size_t BuffersPerInstance = 3;

}  // namespace

BenchHost::BenchHost(const Settings& settings)
    : settings_(settings),
      buffers_(static_cast<std::size_t>(settings.blockSize) * BuffersPerInstance *
                   static_cast<std::size_t>(settings.instances),
               0.0f),
      beatsPerSample_(settings.tempo / (60.0 * static_cast<double>(settings.sampleRate))) {
    current = this;
    info_.tempo = settings.tempo;
    info_.flags = settings.playing ? TimeInfoFlags::TransportPlaying : 0u;
    if (settings.openNow) {
        open();
    }
}

void BenchHost::open() {
    const auto blockSize = static_cast<std::size_t>(settings_.blockSize);
    for (int32_t k = 0; k < settings_.instances; ++k) {
        ModuleRecord* record = settings_.perSample ? createModule<test::ReferenceClock>(&answer)
                                                   : createModule<bpm_clock::BpmClock>(&answer);
        if (record == nullptr) {
            std::abort();
        }
        records_.push_back(record);
        if (settings_.perSample) {
            reference(k).usePerSample();
        }
        record->dispatch(record, ModuleOpcode::SetSampleRate, 0, 0, 0, settings_.sampleRate);
        record->dispatch(record, ModuleOpcode::SetBlockSize, 0, settings_.blockSize, 0, 0.0f);
        for (int32_t pin :
             {bpm_clock::Pin::PulseOut, bpm_clock::Pin::TempoOut, bpm_clock::Pin::TransportRun}) {
            PinDescriptor descriptor{};
            record->dispatch(record, ModuleOpcode::GetPinDescriptor, pin, 0,
                             reinterpret_cast<intptr_t>(&descriptor), 0.0f);
            float* address = &buffers_[(static_cast<std::size_t>(k) * BuffersPerInstance +
                                        static_cast<std::size_t>(pin)) *
                                       blockSize];
            std::memcpy(descriptor.variable, &address, sizeof address);
            outputVariables_.push_back(descriptor.variable);
        }
        record->dispatch(record, ModuleOpcode::Open, 0, 0, 0, 0.0f);
        sendEvent(ModuleEvent{hostClock_, EventType::PinUpdate, PinState::ChangedOnce,
                              settings_.divide, bpm_clock::Pin::PulseDivide, nullptr},
                  k);
    }
}

BenchHost::~BenchHost() {
    for (ModuleRecord* record : records_) {
        record->dispatch(record, ModuleOpcode::Close, 0, 0, 0, 0.0f);
    }
    current = nullptr;
}

ModuleRecord* BenchHost::record(int32_t instance) noexcept {
    return records_[static_cast<std::size_t>(instance)];
}

bpm_clock::BpmClock& BenchHost::clock(int32_t instance) noexcept {
    return *static_cast<bpm_clock::BpmClock*>(record(instance)->owner);
}

test::ReferenceClock& BenchHost::reference(int32_t instance) noexcept {
    return *static_cast<test::ReferenceClock*>(record(instance)->owner);
}

void BenchHost::placeOutputs(float* pulse, float* tempo, float* transport,
                             int32_t instance) noexcept {
    float* const buffers[BuffersPerInstance] = {pulse, tempo, transport};
    for (std::size_t k = 0; k < BuffersPerInstance; ++k) {
        std::memcpy(outputVariables_[static_cast<std::size_t>(instance) * BuffersPerInstance + k],
                    &buffers[k], sizeof buffers[k]);
    }
}

void BenchHost::sendEvent(const ModuleEvent& event, int32_t instance) noexcept {
    ModuleEvent hostRecord = event;
    ModuleRecord* target = record(instance);
    target->dispatch(target, ModuleOpcode::Event, 0, 0, reinterpret_cast<intptr_t>(&hostRecord),
                     0.0f);
}

void BenchHost::process(int32_t count) noexcept {
    for (ModuleRecord* record : records_) {
        record->process(record, 0, count);
    }
    advance(count);
}

// The record of the next block is made here, as the reference host makes it at the start of
// each block, so that the answer only hands it over. Worked out inside the answer instead, from
// a 64-bit sample count through the x87 unit, the beat cost a divide-24 call about 3 % on the
// way to the clock's phase correction.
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
        return bpm_clock::Pin::Count;
    default:
        return 0;
    }
}

void KX_CDECL emptyProcess(ModuleRecord*, int32_t, int32_t) noexcept {}

long residentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace kx::bench
