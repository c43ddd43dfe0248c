// A small single-part module that the validator must pass, built once per fault with one
// KX_BROKEN_* definition that breaks it on purpose. It needs no framework: one record, two
// audio outputs that carry the host's tempo times 0.1 and whether its transport plays. The
// KX_SOUND_* builds do what a sound module may, which the validator must pass too.
#include <malloc.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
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

// The locks, waits, sleeps and kernel calls are each system's own.
#ifdef _WIN32
#include "broken_module_calls_windows.h"
#else
#include "broken_module_calls_posix.h"
#endif

namespace kx {
namespace {

struct BrokenModule {
    ModuleRecord record;  // first: the record's address is the module's
    HostCallback host;
    float* tempoOut;
    float* runningOut;
    void* leaked;
    bool opened;
    int32_t walks;    // how often the host asked for pin 0
    int32_t namings;  // how often pin 0's name was given
    float scale;      // the Scale input: the tempo output is scaled by it
    int32_t mode;     // the Mode input of the build that has one; nothing reads it
    Locks locks;
    float sampleRate;
    const ModuleEvent* keptEvent;            // the host's event record, kept past its call (broken)
    const PinDescriptor* keptDescriptor;     // the record the host lent, kept past its call
    const ModuleProperties* keptProperties;  // the same for the module's properties
};

// The record the first instance was made with: a broken build asks the host through it in
// every instance.
ModuleRecord* firstRecord = nullptr;

// The record the module names when it asks the host: its own, unless broken.
ModuleRecord* askingRecord(BrokenModule& module) noexcept {
#if defined(KX_BROKEN_ASKS_WITH_A_MADE_UP_RECORD)
    return reinterpret_cast<ModuleRecord*>(reinterpret_cast<char*>(&module.record) + 4);
#elif defined(KX_BROKEN_ASKS_WITH_ANOTHER_INSTANCES_RECORD)
    return firstRecord != nullptr ? firstRecord : &module.record;
#else
    return &module.record;
#endif
}

// Spins for as long as the block lasts at the rate the module was told: every call takes all
// of its real-time budget.
void spin([[maybe_unused]] const BrokenModule& module, [[maybe_unused]] int32_t count) noexcept {
#ifdef KX_BROKEN_SPINS_FOR_ITS_BLOCK
    if (!(module.sampleRate > 0.0f)) {
        return;
    }
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration<double>(static_cast<double>(count) /
                                                     static_cast<double>(module.sampleRate));
    while (std::chrono::steady_clock::now() < until) {
        asm volatile("");
    }
#endif
}

// A block the compiler must believe is used, so that it keeps the allocation.
[[maybe_unused]] void* kept(void* block) noexcept {
    asm volatile("" : : "r"(block) : "memory");
    return block;
}

// A word of a record the host lent, read after the call that lent it; volatile, so that the
// compiler keeps the read.
[[maybe_unused]] int32_t keptWord(const void* word) noexcept {
    return *static_cast<volatile const int32_t*>(word);
}

// The broken builds' one call in every process call that allocates, chosen by
// KX_BROKEN_BLOCKS_WITH_*: on another day it waits for the heap's lock.
void allocatingCall() noexcept {
#if defined(KX_BROKEN_BLOCKS_WITH_MALLOC)
    std::free(kept(std::malloc(64)));
#elif defined(KX_BROKEN_BLOCKS_WITH_CALLOC)
    std::free(kept(std::calloc(16, 4)));
#elif defined(KX_BROKEN_BLOCKS_WITH_REALLOC)
    std::free(kept(std::realloc(kept(std::malloc(16)), 64)));  // a real block, not malloc's twin
#elif defined(KX_BROKEN_BLOCKS_WITH_ALIGNED_ALLOC) && defined(_WIN32)
    _aligned_free(kept(_aligned_malloc(64, 64)));  // the C runtime's aligned allocator
#elif defined(KX_BROKEN_BLOCKS_WITH_ALIGNED_ALLOC)
    std::free(kept(std::aligned_alloc(64, 64)));
#elif defined(KX_BROKEN_BLOCKS_WITH_POSIX_MEMALIGN)
    void* block = nullptr;
    if (posix_memalign(&block, 64, 64) == 0) {
        std::free(block);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_MEMALIGN)
    std::free(kept(memalign(64, 64)));
#elif defined(KX_BROKEN_BLOCKS_WITH_ALIGNED_NEW)
    struct alignas(64) Line {
        float samples[16];
    };
    delete static_cast<Line*>(kept(new (std::nothrow) Line));
#endif
}

constexpr int32_t ScalePin = 2;
constexpr int32_t ModePin = 3;  // only in the build whose choices fail to parse

// A new value for the Scale input. A sound module keeps its output finite and normal
// whatever the host sends; the broken build takes the value as it comes.
void takeScale(BrokenModule& module, float value) noexcept {
#ifdef KX_BROKEN_LEAKS_ON_A_LARGE_SCALE
    // Keeps memory for a large scale that nothing frees: only one kind of value leaks.
    if (value >= 100.0f) {
        module.leaked = new (std::nothrow) char[256];
    }
#endif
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

#ifdef KX_BROKEN_UNTERMINATED_PIN_NAME
// A name with no terminator for longer than any text may run.
constexpr auto endlessName = [] {
    std::array<char, 5000> letters{};
    letters.fill('x');
    return letters;
}();
#endif

#ifdef KX_BROKEN_PIN_NAMES_RUN_ON
// Two names in fixed arrays side by side, the first without room for its terminator: the
// first name reads on into the second.
struct {
    char tempo[5];
    char running[8];
} sideBySideNames = {{'T', 'e', 'm', 'p', 'o'}, "Running"};
#endif

bool describe(BrokenModule& module, int32_t index, PinDescriptor& descriptor) noexcept {
#ifdef KX_BROKEN_CLEARS_REFUSED_RECORDS
    // Cleared before the index is looked at: a record of no pin is written too.
    descriptor = PinDescriptor{};
#endif
    int32_t pins = 3;
#ifdef KX_BROKEN_CHOICES_FAIL_TO_PARSE
    pins = 4;
#endif
#ifdef KX_BROKEN_PINS_CHANGE_ON_SECOND_WALK
    module.walks += index == 0 ? 1 : 0;
    pins = module.walks <= 1 ? 3 : 2;
#endif
#if defined(KX_BROKEN_KEEPS_THE_PIN_DESCRIPTOR) || \
    defined(KX_BROKEN_READS_A_KEPT_DESCRIPTOR_IN_PROCESS)
    module.keptDescriptor = &descriptor;
#endif
    bool refused = index < 0 || index >= pins;
#ifdef KX_BROKEN_DESCRIBES_NEGATIVE_INDEXES
    refused = index >= pins;  // the range's bottom forgotten: a negative index is a pin too
#endif
    if (refused) {
        return false;
    }
    if (index == ModePin) {
        // The last choice's number forgotten: the host cannot read the list.
        descriptor.variable = &module.mode;
        descriptor.direction = PinDirection::Input;
        descriptor.datatype = PinDatatype::Enumeration;
        descriptor.name = "Mode";
        descriptor.datatypeExtra = "Slow=0,Fast";
        return true;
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
#ifdef KX_BROKEN_PIN_NAME_ON_THE_STACK
    // The name made in a buffer of the call's own, gone once it returns.
    char made[16] = "Running";
    char* name = made;
    asm volatile("" : "+r"(name) : : "memory");  // the compiler keeps the buffer and its letters
    descriptor.name = name;
#endif
#ifdef KX_SOUND_SHARES_NAME_TAILS
    // The linker stores "Running" once, as the tail of "Tempo Running".
    descriptor.name = index == 0 ? "Tempo Running" : "Running";
#endif
#ifdef KX_BROKEN_PIN_NAMES_RUN_ON
    descriptor.name = index == 0 ? sideBySideNames.tempo : sideBySideNames.running;
#endif
#ifdef KX_BROKEN_UNTERMINATED_PIN_NAME
    if (index == 1) {
        descriptor.name = endlessName.data();
    }
#endif
#ifdef KX_BROKEN_PIN_NAME_ENDS_IN_A_CARRIAGE_RETURN
    if (index == 0) {
        descriptor.name = "Tempo\r";  // a line end of another system kept in the text
    }
#endif
#ifdef KX_BROKEN_NAMES_CHANGE_PER_ASK
    // A name built anew for every ask, as from a counter: each ask gets another text.
    if (index == 0 && module.namings++ % 2 == 1) {
        descriptor.name = "Tempo (asked again)";
    }
#endif
    return true;
}

int32_t KX_ENTRY KX_CDECL dispatch(ModuleRecord* record, int32_t opcode, int32_t a, int32_t /*b*/,
                                   intptr_t p, float f) noexcept {
    BrokenModule& module = *moduleOf(record);
#ifdef KX_BROKEN_KEEPS_THE_PIN_DESCRIPTOR
    // The first bytes of the last pin descriptor asked for, read where the host lent it, a
    // call ago.
    if (module.keptDescriptor != nullptr) {
        static_cast<void>(keptWord(module.keptDescriptor));
    }
#endif
#ifdef KX_BROKEN_READS_A_KEPT_EVENT_IN_DISPATCH
    // The type of the last event, read where the host handed it over, in whatever dispatcher
    // call comes next: before any process call, when one follows another.
    if (module.keptEvent != nullptr) {
        static_cast<void>(keptWord(&module.keptEvent->type));
    }
#endif
    switch (opcode) {
    case ModuleOpcode::Open:
        module.opened = true;
#ifdef KX_BROKEN_LEAKS_PER_INSTANCE
        // Kept in a member that nothing frees.
        module.leaked = new (std::nothrow) char[256];
#endif
        return 0;
    case ModuleOpcode::Close:
        dropLocks(module.locks);
        delete &module;
        return 1;
    case ModuleOpcode::GetPinDescriptor:
        return p != 0 && describe(module, a, *reinterpret_cast<PinDescriptor*>(p)) ? 1 : 0;
    case ModuleOpcode::GetModuleProperties: {
        if (p == 0) {
            return 0;
        }
        auto& properties = *reinterpret_cast<ModuleProperties*>(p);
#ifdef KX_BROKEN_READS_KEPT_PROPERTIES_IN_PROCESS
        module.keptProperties = &properties;
#endif
#ifdef KX_BROKEN_CLEARS_PROPERTIES_RECORD
        properties = ModuleProperties{};  // the host's fields cleared with the module's
#endif
        properties.name = "Broken";
        properties.id = "Karvex Broken";
#ifdef KX_BROKEN_ABOUT_ENDS_IN_A_CARRIAGE_RETURN
        properties.about = "broken on purpose\r\n";  // a line end of another system
#else
        properties.about = "broken on purpose";
#endif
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
#if defined(KX_BROKEN_KEEPS_THE_EVENT_RECORD) || defined(KX_BROKEN_READS_A_KEPT_EVENT_IN_DISPATCH)
            module.keptEvent = reinterpret_cast<const ModuleEvent*>(p);
#endif
            if (event.type == 0 && event.target == ScalePin) {
                float value = 0.0f;
                std::memcpy(&value, &event.b, sizeof value);
                takeScale(module, value);
            }
        }
        return 0;
    case ModuleOpcode::SetSampleRate:
        module.sampleRate = f;
        return 0;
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
#if defined(KX_BROKEN_CRASHES_ON_UNKNOWN_OPCODE)
        __builtin_trap();
#elif defined(KX_BROKEN_EXITS_ON_UNKNOWN_OPCODE)
        _exit(3);  // the whole process ended, as by a library's fatal-error path
#else
        return 0;
#endif
    }
}

// Tempo and transport from the host's record, read as far as the interface gives it.
void readTimeInfo(BrokenModule& module, float& tempo, float& running) noexcept {
    tempo = 0.0f;
    running = 0.0f;
    if (module.host == nullptr) {
        return;
    }
    const intptr_t address =
        module.host(askingRecord(module), ModuleService::TimeInfo, 0, TimeInfoRequest, 0, 0.0f);
    if (address == 0) {
        return;
    }
#ifdef KX_BROKEN_WRITES_INTO_THE_TIME_INFO
    // Marks the record as seen, in the host's memory.
    reinterpret_cast<unsigned char*>(address)[offsetof(TimeInfo, flags)] |= 0x80U;
#endif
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
    useLocks(module.locks);
    block(module.locks);
    spin(module, count);
    blockingCall(module.locks);
    allocatingCall();
    tryingCall(module.locks);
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
#ifdef KX_BROKEN_KEEPS_THE_EVENT_RECORD
    // The last event's type, read from where the host handed it over, calls ago.
    if (module.keptEvent != nullptr) {
        running += static_cast<float>(keptWord(&module.keptEvent->type));
    }
#endif
#ifdef KX_BROKEN_READS_KEPT_PROPERTIES_IN_PROCESS
    // The interface version the host gave, read where the properties were lent.
    if (module.keptProperties != nullptr) {
        static_cast<void>(keptWord(&module.keptProperties->interfaceVersion));
    }
#endif
#ifdef KX_BROKEN_READS_A_KEPT_DESCRIPTOR_IN_PROCESS
    // The first bytes of the last pin descriptor the host asked for, read where it was lent;
    // what they hold changes nothing.
    if (module.keptDescriptor != nullptr) {
        static_cast<void>(keptWord(module.keptDescriptor));
    }
#endif
    int32_t end = start + count;
#ifdef KX_BROKEN_WRITES_PAST_BLOCK
    ++end;
#endif
#ifdef KX_BROKEN_LEAVES_A_SAMPLE_UNWRITTEN
    --end;
#endif
    float offset = 0.0f;
#ifdef KX_BROKEN_SHARES_A_COUNTER
    // A count of blocks that every instance of the library shares.
    static uint32_t blocks = 0;
    offset = static_cast<float>(++blocks % 3) * 0.125f;
#endif
    for (int32_t index = start; index < end; ++index) {
        module.tempoOut[index] = tempo * module.scale + offset;
        if (module.runningOut != nullptr) {
            module.runningOut[index] = running;
        }
    }
}

}  // namespace
}  // namespace kx

#ifdef KX_BROKEN_EXPORTS_MORE_THAN_MAIN
// A version query left visible: the library exports a name the interface does not have.
extern "C" KX_EXPORT int32_t KX_ENTRY KX_CDECL brokenVersion() noexcept { return 1; }
#endif

// The host looks the library up by an export named "main", a name C++ keeps for the
// program's own entry: the function carries it as its symbol name only.
extern "C" KX_EXPORT kx::ModuleRecord* KX_ENTRY KX_CDECL
brokenMain(kx::HostCallback hostCallback) noexcept KX_ELF_SYMBOL("main");
KX_ELF_OWN_NAME(brokenMain, "main");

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
    kx::makeLocks(module->locks);
    if (kx::firstRecord == nullptr) {
        kx::firstRecord = &module->record;
    }
    return &module->record;
}
