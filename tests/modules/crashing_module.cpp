// A single-part module that gives up in one of its entries: while it is loaded, in `main`,
// in its dispatcher when asked for its properties, or in its process entry at the block
// that starts at sample 4096. Written on the bare records, so that an exception it throws
// leaves its entry as it is.
#include <cstring>

#include "common/boundary.h"
#include "common/host_callback.h"
#include "common/module_properties.h"
#include "common/pin_descriptor.h"
#include "single_part/interface_codes.h"
#include "single_part/module_record.h"
#include "tests/modules/crashing_way.h"

namespace kx::test {
namespace {

[[maybe_unused]] constexpr uint32_t CrashSample = 4096;

struct CrashingModule {
    ModuleRecord record{};
    HostCallback host = nullptr;
    float* out = nullptr;
};

CrashingModule* moduleOf(ModuleRecord* record) {
    return static_cast<CrashingModule*>(record->owner);
}

int32_t KX_ENTRY KX_CDECL dispatch(ModuleRecord* record, int32_t opcode, int32_t a, int32_t,
                                   intptr_t p, float) {
    CrashingModule* module = moduleOf(record);
    switch (opcode) {
    case ModuleOpcode::GetModuleProperties: {
#if defined(KX_CRASH_IN_DISPATCHER)
        giveUp();
#endif
        auto* properties = reinterpret_cast<ModuleProperties*>(p);
        properties->name = "Crashing Module";
        properties->id = "Karvex Crashing Module";
        properties->about = "gives up on purpose";
        return 1;
    }
    case ModuleOpcode::GetPinDescriptor: {
        if (a != 0) {
            return 0;
        }
        auto* pin = reinterpret_cast<PinDescriptor*>(p);
        pin->variable = &module->out;
        pin->direction = PinDirection::Output;
        pin->datatype = PinDatatype::Audio;
        pin->name = "Out";
        return 1;
    }
    case ModuleOpcode::Close:
        delete module;
        return 1;
    default:
        return 0;
    }
}

void KX_ENTRY KX_CDECL process(ModuleRecord* record, int32_t start, int32_t count) {
    CrashingModule* module = moduleOf(record);
    [[maybe_unused]] const auto clock =
        static_cast<uint32_t>(module->host(record, ModuleService::SampleClock, 0, 0, 0, 0.0f));
#if defined(KX_CRASH_IN_PROCESS)
    if (clock >= CrashSample) {
        giveUp();
    }
#endif
    // A pulse train of 128 samples a period, so that a render has edges to keep.
    for (int32_t i = start; i < start + count; ++i) {
        const uint32_t sample = clock + static_cast<uint32_t>(i - start);
        module->out[i] = (sample / 64u) % 2u == 1u ? 0.5f : 0.0f;
    }
}

}  // namespace
}  // namespace kx::test

// The export is named `main`, which C++ keeps for the program's own function.
extern "C" KX_EXPORT kx::ModuleRecord* KX_ENTRY KX_CDECL crashingMain(kx::HostCallback host)
    KX_ELF_SYMBOL("main");
KX_ELF_OWN_NAME(crashingMain, "main");

kx::ModuleRecord* KX_ENTRY KX_CDECL crashingMain(kx::HostCallback host) {
    using kx::test::CrashingModule;
#if defined(KX_CRASH_IN_MAIN)
    kx::test::giveUp();
#endif
    auto* module = new CrashingModule;
    module->host = host;
    module->record.magic = kx::ModuleRecord::Magic;
    module->record.dispatch = &kx::test::dispatch;
    module->record.owner = module;
    module->record.reserved28 = 1;
    module->record.process = &kx::test::process;
    return &module->record;
}
