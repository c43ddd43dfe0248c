// A small single-part module that the validator must pass, built once per fault with one
// KX_BROKEN_* definition that breaks it on purpose. It needs no framework: one record, two
// audio outputs that carry the host's tempo times 0.1 and whether its transport plays. The
// KX_SOUND_* builds do what a sound module may, which the validator must pass too.
#include <pthread.h>
#include <semaphore.h>
#include <threads.h>

#include <cmath>
#include <cstring>
#include <new>

#include "common/boundary.h"
#include "common/host_callback.h"
#include "common/module_properties.h"
#include "common/pin_descriptor.h"
#include "common/time_info.h"
#include "single_part/interface_codes.h"
#include "single_part/module_event.h"
#include "single_part/module_record.h"

namespace kx {
namespace {

struct BrokenModule {
    ModuleRecord record;  // first: the record's address is the module's
    HostCallback host;
    float* tempoOut;
    float* runningOut;
    void* leaked;
    bool opened;
    int32_t walks;  // how often the host asked for pin 0
    float scale;    // the Scale input: the tempo output is scaled by it
    // Locks the process call tries, never waiting for them.
    pthread_mutex_t mutex;
    pthread_rwlock_t rwlock;
    pthread_spinlock_t spin;
    sem_t semaphore;
    mtx_t plainMutex;
};

void makeLocks(BrokenModule& module) noexcept {
    pthread_mutex_init(&module.mutex, nullptr);
    pthread_rwlock_init(&module.rwlock, nullptr);
    pthread_spin_init(&module.spin, PTHREAD_PROCESS_PRIVATE);
    sem_init(&module.semaphore, 0, 1);
    mtx_init(&module.plainMutex, mtx_plain);
}

void dropLocks(BrokenModule& module) noexcept {
    pthread_mutex_destroy(&module.mutex);
    pthread_rwlock_destroy(&module.rwlock);
    pthread_spin_destroy(&module.spin);
    sem_destroy(&module.semaphore);
    mtx_destroy(&module.plainMutex);
}

// What the process call does with the locks: tries each (a sound module may), or, broken,
// waits for one.
void useLocks([[maybe_unused]] BrokenModule& module) noexcept {
#ifdef KX_SOUND_TRIES_LOCKS
    if (pthread_mutex_trylock(&module.mutex) == 0) {
        pthread_mutex_unlock(&module.mutex);
    }
    if (pthread_rwlock_tryrdlock(&module.rwlock) == 0) {
        pthread_rwlock_unlock(&module.rwlock);
    }
    if (pthread_rwlock_trywrlock(&module.rwlock) == 0) {
        pthread_rwlock_unlock(&module.rwlock);
    }
    if (pthread_spin_trylock(&module.spin) == 0) {
        pthread_spin_unlock(&module.spin);
    }
    if (sem_trywait(&module.semaphore) == 0) {
        sem_post(&module.semaphore);
    }
    if (mtx_trylock(&module.plainMutex) == thrd_success) {
        mtx_unlock(&module.plainMutex);
    }
#endif
#ifdef KX_BROKEN_LOCKS_IN_PROCESS
    pthread_mutex_lock(&module.mutex);
    pthread_mutex_unlock(&module.mutex);
#endif
}

constexpr int32_t ScalePin = 2;

// A new value for the Scale input. A sound module keeps its output finite and normal
// whatever the host sends; the broken build takes the value as it comes.
void takeScale(BrokenModule& module, float value) noexcept {
#ifdef KX_BROKEN_PASSES_SPECIAL_FLOATS
    module.scale = value;
#else
    if (std::isfinite(value) && std::fabs(value) <= 1.0e6f) {
        module.scale = std::fabs(value) < 1.0e-6f ? 0.0f : value;
    }
#endif
}

BrokenModule* moduleOf(ModuleRecord* record) noexcept {
    return reinterpret_cast<BrokenModule*>(record);
}

bool describe(BrokenModule& module, int32_t index, PinDescriptor& descriptor) noexcept {
    int32_t pins = 3;
#ifdef KX_BROKEN_PINS_CHANGE_ON_SECOND_WALK
    module.walks += index == 0 ? 1 : 0;
    pins = module.walks <= 1 ? 3 : 2;
#endif
    if (index < 0 || index >= pins) {
        return false;
    }
    if (index == ScalePin) {
        descriptor.variable = &module.scale;
        descriptor.direction = PinDirection::Input;
        descriptor.datatype = PinDatatype::Float;
        descriptor.name = "Scale";
        return true;
    }
    descriptor.variable =
        index == 0 ? static_cast<void*>(&module.tempoOut) : static_cast<void*>(&module.runningOut);
    descriptor.direction = PinDirection::Output;
    descriptor.datatype = PinDatatype::Audio;
    descriptor.name = index == 0 ? "Tempo" : "Running";
    return true;
}

int32_t KX_ENTRY KX_CDECL dispatch(ModuleRecord* record, int32_t opcode, int32_t a, int32_t /*b*/,
                                   intptr_t p, float /*f*/) noexcept {
    BrokenModule& module = *moduleOf(record);
    switch (opcode) {
    case ModuleOpcode::Open:
        module.opened = true;
#ifdef KX_BROKEN_LEAKS_PER_INSTANCE
        // Kept in a member that nothing frees.
        module.leaked = new (std::nothrow) char[256];
#endif
        return 0;
    case ModuleOpcode::Close:
        dropLocks(module);
        delete &module;
        return 1;
    case ModuleOpcode::GetPinDescriptor:
        return p != 0 && describe(module, a, *reinterpret_cast<PinDescriptor*>(p)) ? 1 : 0;
    case ModuleOpcode::GetModuleProperties: {
        if (p == 0) {
            return 0;
        }
        auto& properties = *reinterpret_cast<ModuleProperties*>(p);
        properties.name = "Broken";
        properties.id = "Karvex Broken";
        properties.about = "broken on purpose";
#ifdef KX_BROKEN_PROPERTIES_ANSWER_2
        return 2;
#else
        return 1;
#endif
    }
    case ModuleOpcode::Event:
        // Applied at once, whatever its time: the output follows within a block.
        if (p != 0) {
            ModuleEvent event{};
            std::memcpy(&event, reinterpret_cast<const void*>(p), HostEventSize);
            if (event.type == 0 && event.target == ScalePin) {
                float value = 0.0f;
                std::memcpy(&value, &event.b, sizeof value);
                takeScale(module, value);
            }
        }
        return 0;
    case ModuleOpcode::SetSampleRate:
    case ModuleOpcode::SetBlockSize:
    case ModuleOpcode::Dispatch4:
    case ModuleOpcode::Dispatch5:
    case ModuleOpcode::ResyncClock:
        return 0;
    case ModuleOpcode::QueueEmpty:
#ifdef KX_BROKEN_QUEUE_EMPTY_ANSWERS_ALL_BITS
        return -1;
#else
        return 1;
#endif
    default:
#ifdef KX_BROKEN_CRASHES_ON_UNKNOWN_OPCODE
        __builtin_trap();
#else
        return 0;
#endif
    }
}

// Tempo and transport from the host's record, read as far as the interface gives it.
void readTimeInfo(const BrokenModule& module, float& tempo, float& running) noexcept {
    tempo = 0.0f;
    running = 0.0f;
    if (module.host == nullptr) {
        return;
    }
    const intptr_t address = module.host(const_cast<ModuleRecord*>(&module.record),
                                         ModuleService::TimeInfo, 0, TimeInfoRequest, 0, 0.0f);
    if (address == 0) {
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(address);
    double beatsPerMinute = 0.0;
    std::memcpy(&beatsPerMinute, bytes + offsetof(TimeInfo, tempo), sizeof beatsPerMinute);
    if (beatsPerMinute >= 1.0 && beatsPerMinute < 1.0e6) {
        tempo = static_cast<float>(beatsPerMinute * 0.1);
    }
#ifdef KX_BROKEN_READS_PAST_TIME_INFO
    // The whole flags word, though the host gives one byte of it.
    uint32_t flags = 0;
    std::memcpy(&flags, bytes + offsetof(TimeInfo, flags), sizeof flags);
    asm volatile("" : "+r"(flags));  // keeps the compiler from narrowing the load to a byte
#else
    const uint8_t flags = bytes[offsetof(TimeInfo, flags)];
#endif
    running = (flags & TimeInfoFlags::TransportPlaying) != 0 ? 1.0f : 0.0f;
}

void KX_ENTRY KX_CDECL process(ModuleRecord* record, int32_t start, int32_t count) noexcept {
    BrokenModule& module = *moduleOf(record);
    if (count <= 0 || module.tempoOut == nullptr) {
        return;
    }
#ifdef KX_SOUND_SILENT_BEFORE_OPEN
    // The host opens an instance before it asks for audio: until then there is none to give.
    if (!module.opened) {
        return;
    }
#endif
    useLocks(module);
#ifdef KX_BROKEN_HANGS_ON_ONE_SAMPLE
    while (count == 1) {
        asm volatile("");  // a loop that never ends, kept by the compiler
    }
#endif
#ifdef KX_BROKEN_ALLOCATES_IN_PROCESS
    float* scratch = new (std::nothrow) float[static_cast<uint32_t>(count)];
    delete[] scratch;
#endif
    float tempo = 0.0f;
    float running = 0.0f;
    readTimeInfo(module, tempo, running);
    int32_t end = start + count;
#ifdef KX_BROKEN_WRITES_PAST_BLOCK
    ++end;
#endif
#ifdef KX_BROKEN_LEAVES_A_SAMPLE_UNWRITTEN
    --end;
#endif
    for (int32_t index = start; index < end; ++index) {
        module.tempoOut[index] = tempo * module.scale;
        if (module.runningOut != nullptr) {
            module.runningOut[index] = running;
        }
    }
}

}  // namespace
}  // namespace kx

// The host looks the library up by an export named "main", a name C++ keeps for the
// program's own entry: the function carries it as its symbol name only.
extern "C" KX_EXPORT kx::ModuleRecord* KX_ENTRY KX_CDECL
brokenMain(kx::HostCallback hostCallback) noexcept KX_ELF_SYMBOL("main");

kx::ModuleRecord* KX_ENTRY KX_CDECL brokenMain(kx::HostCallback hostCallback) noexcept {
    auto* module = new (std::nothrow) kx::BrokenModule{};
    if (module == nullptr) {
        return nullptr;
    }
    module->record.magic = kx::ModuleRecord::Magic;
    module->record.dispatch = &kx::dispatch;
    module->record.process = &kx::process;
    module->host = hostCallback;
    module->scale = 1.0f;
    kx::makeLocks(*module);
    return &module->record;
}
