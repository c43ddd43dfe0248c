#pragma once

#include <cstdint>
#include <new>

#include "common/boundary.h"
#include "common/host_callback.h"
#include "common/module_properties.h"
#include "split/opcodes.h"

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
// object for kind 2, null for any other kind. The host owns what it gets.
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

}  // namespace kx
