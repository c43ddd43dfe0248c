#pragma once

#include <new>

#include "common/boundary.h"
#include "common/host_callback.h"
#include "single_part/module_record.h"

namespace kx {

// The body of a library's `main`: one new, independent instance per call; null when the
// instance cannot be allocated. The host owns what it gets until it sends close.
template <class Module>
ModuleRecord* createModule(HostCallback hostCallback) noexcept {
    auto* module = new (std::nothrow) Module(hostCallback);
    return module != nullptr ? &module->record() : nullptr;
}

}  // namespace kx

// A library's export `main`, making a `Module` per call, as the C function `function`: the
// host looks the library up by "main", a name that C++ keeps for a program's own entry. On
// ELF the function carries the name as its label; on Windows the export list of
// kx_add_plugin renames it (EXPORTS main=function).
#define KX_MODULE_MAIN(function, Module)                                                   \
    extern "C" KX_EXPORT KX_ENTRY kx::ModuleRecord* KX_CDECL function(                     \
        kx::HostCallback hostCallback) noexcept KX_ELF_SYMBOL("main");                     \
    KX_ENTRY kx::ModuleRecord* KX_CDECL function(kx::HostCallback hostCallback) noexcept { \
        return kx::createModule<Module>(hostCallback);                                     \
    }                                                                                      \
    KX_ELF_OWN_NAME(function, "main")
