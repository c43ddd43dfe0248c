#include "bpm_clock/bpm_clock.h"
#include "common/boundary.h"
#include "single_part/module_entries.h"

#if defined(_WIN32)
#include <windows.h>
#endif

// The host looks the library up by an export named "main". C++ keeps that name for the
// program's own entry, so this function is exported under it (see kx_add_plugin).
extern "C" KX_EXPORT kx::ModuleRecord* KX_CDECL bpmClockMain(kx::HostCallback hostCallback) noexcept
    KX_ELF_SYMBOL("main");

kx::ModuleRecord* KX_CDECL bpmClockMain(kx::HostCallback hostCallback) noexcept {
    return kx::createModule<kx::BpmClock>(hostCallback);
}

#if defined(_WIN32)
// The load hook: the library has nothing to set up or tear down, so every reason succeeds.
extern "C" BOOL WINAPI DllMain(HINSTANCE /*library*/, DWORD /*reason*/, LPVOID /*reserved*/) {
    return TRUE;
}
#endif
