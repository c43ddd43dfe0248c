#pragma once

#include <cstdint>
#include <new>

#include "common/boundary.h"
#include "common/host_callback.h"
#include "common/module_properties.h"
#include "split/interface_codes.h"

namespace kx {

// The two exports of a split-interface library, as the host calls them. The index selects
// a module of the library by number.
using GetModulePropertiesEntry = int32_t(KX_CDECL*)(int32_t index, ModuleProperties* properties);
using MakeModuleEntry = void*(KX_CDECL*)(int32_t index, int32_t kind, HostCallback callback,
                                         uint32_t hostData);

// Their export ordinals, by which a host on Windows finds them.
inline constexpr int GetModulePropertiesOrdinal = 1;
inline constexpr int MakeModuleOrdinal = 2;

// A new object of class Object made from the arguments, answered as its record's address;
// null when the memory cannot be had.
template <class Object, class... Arguments>
void* makeObject(Arguments... arguments) noexcept {
    auto* object = new (std::nothrow) Object(arguments...);
    return object != nullptr ? static_cast<void*>(&object->record()) : nullptr;
}

// The body of makeModule for one module: the processing object for kind 1, the editor
// object for kind 2, null for any other kind. The host owns what it gets until it sends
// close to the object's dispatcher.
template <class Process, class Editor>
void* makeSplitObject(int32_t kind, HostCallback callback, uint32_t hostData) noexcept {
    switch (kind) {
    case ModuleKind::Process:
        return makeObject<Process>(callback, hostData);
    case ModuleKind::Editor:
        return makeObject<Editor>(callback, hostData);
    default:
        return nullptr;
    }
}

// The body of getModuleProperties for a library of one module, number 0: the interface
// version is written first, so a refused index still leaves it there; nothing else is
// written then. `fill` writes the three texts and answers true.
inline int32_t describeSingleModule(int32_t index, ModuleProperties* properties,
                                    bool (*fill)(ModuleProperties&) noexcept) noexcept {
    if (properties == nullptr) {
        return 0;
    }
    properties->interfaceVersion = SplitInterfaceVersion;
    if (index != 0) {
        return 0;
    }
    return fill(*properties) ? 1 : 0;
}

}  // namespace kx

// The export getModuleProperties of a library holding one module, number 0, described by
// `fill` (a function `bool (kx::ModuleProperties&) noexcept`).
#define KX_SPLIT_MODULE_PROPERTIES(fill)                                \
    extern "C" KX_EXPORT KX_ENTRY int32_t KX_CDECL getModuleProperties( \
        int32_t index, kx::ModuleProperties* properties) noexcept {     \
        return kx::describeSingleModule(index, properties, &(fill));    \
    }                                                                   \
    static_assert(kx::GetModulePropertiesEntry{&getModuleProperties} != nullptr)

// The export makeModule of a library holding one module, number 0: a new processing object
// (kind 1) or editor object (kind 2), null for any other module or kind and when the memory
// cannot be had.
// Process and Editor are class names in a template's arguments, where parentheses cannot go.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define KX_SPLIT_MAKE_MODULE(Process, Editor)                                                 \
    extern "C" KX_EXPORT KX_ENTRY void* KX_CDECL makeModule(                                  \
        int32_t index, int32_t kind, kx::HostCallback callback, uint32_t hostData) noexcept { \
        return index == 0 ? kx::makeSplitObject<Process, Editor>(kind, callback, hostData)    \
                          : nullptr;                                                          \
    }                                                                                         \
    static_assert(kx::MakeModuleEntry{&makeModule} != nullptr)
// NOLINTEND(bugprone-macro-parentheses)
