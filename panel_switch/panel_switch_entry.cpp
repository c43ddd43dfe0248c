// The library's two exports. It holds one module, number 0, and refuses every other number.
#include <type_traits>

#include "common/boundary.h"
#include "panel_switch/panel_switch.h"
#include "split/split_entries.h"

#if defined(_WIN32)
#include <windows.h>
#endif

extern "C" {

// Fills the host's record for module 0 and answers 1. The interface version is written
// first, so a refused index still leaves it there; nothing else is written then.
KX_EXPORT int32_t KX_CDECL getModuleProperties(int32_t index,
                                               kx::ModuleProperties* properties) noexcept {
    if (properties == nullptr) {
        return 0;
    }
    properties->interfaceVersion = kx::SplitInterfaceVersion;
    if (index != 0) {
        return 0;
    }
    return kx::fillModuleProperties(*properties) ? 1 : 0;
}

// A new processing object (kind 1) or editor object (kind 2) of module 0: the address of
// its record, owned by the host from now on. Null for any other module or kind, and when
// the memory cannot be had.
KX_EXPORT void* KX_CDECL makeModule(int32_t index, int32_t kind, kx::HostCallback callback,
                                    uint32_t hostData) noexcept {
    if (index != 0) {
        return nullptr;
    }
    return kx::makeSplitObject<kx::PanelSwitchProcess, kx::PanelSwitchEditor>(kind, callback,
                                                                              hostData);
}

#if defined(_WIN32)
// The load hook: the library has nothing to set up or tear down, so every reason succeeds.
BOOL WINAPI DllMain(HINSTANCE /*library*/, DWORD /*reason*/, LPVOID /*reserved*/) { return TRUE; }
#endif

}  // extern "C"

// The entries have the types that the host calls them through.
static_assert(std::is_convertible_v<decltype(&getModuleProperties), kx::GetModulePropertiesEntry>);
static_assert(std::is_convertible_v<decltype(&makeModule), kx::MakeModuleEntry>);
