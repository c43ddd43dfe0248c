// A single-part library's `main`, defined as the C function scalerMain, in the way the
// framework's entry macro defines one.
#include "common/boundary.h"

extern "C" KX_EXPORT void* KX_ENTRY KX_CDECL scalerMain(void* hostCallback) noexcept
    KX_ELF_SYMBOL("main");
void* KX_ENTRY KX_CDECL scalerMain(void* /*hostCallback*/) noexcept { return nullptr; }
KX_ELF_OWN_NAME(scalerMain, "main");
