#include "bpm_clock/bpm_clock.h"
#include "common/boundary.h"
#include "single_part/module_entries.h"

// The host looks the library up by an export named "main". C++ keeps that name for the
// program's own entry, so this function carries it as its symbol name only.
extern "C" KX_EXPORT kx::ModuleRecord* KX_CDECL bpmClockMain(kx::HostCallback hostCallback) noexcept
    __asm__("main");

kx::ModuleRecord* KX_CDECL bpmClockMain(kx::HostCallback hostCallback) noexcept {
    return kx::createModule<kx::BpmClock>(hostCallback);
}
