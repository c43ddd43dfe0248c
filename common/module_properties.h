#pragma once

#include <cstddef>
#include <cstdint>

namespace kx {

// What a module tells the host about itself. The host provides the record; a module writes
// the three texts (constants of its library) and, on the split interface, the version.
// Offsets 0x0C and 0x10 keep whatever the host put there, and the record's size beyond
// `interfaceVersion` is the host's affair.
struct ModuleProperties {
    // The module writes the three texts; each is a zero-terminated constant of its library,
    // valid while the library is loaded, never freed. Null is not a valid answer.
    const char* name;      // what the host shows for the module
    const char* id;        // the module's identifier; may be the same address as name
    const char* about;     // one or more lines separated by line feeds
    uint32_t hostField0C;  // the host's: never written nor read by a module
    uint32_t hostField10;  // the host's: never written nor read by a module
    // Split modules write SplitInterfaceVersion, before anything else and even for an index
    // they refuse; single-part modules leave the host's value.
    int32_t interfaceVersion;
};
static_assert(offsetof(ModuleProperties, name) == 0x00);
static_assert(offsetof(ModuleProperties, id) == 0x04);
static_assert(offsetof(ModuleProperties, about) == 0x08);
static_assert(offsetof(ModuleProperties, hostField0C) == 0x0C);
static_assert(offsetof(ModuleProperties, hostField10) == 0x10);
static_assert(offsetof(ModuleProperties, interfaceVersion) == 0x14);
static_assert(sizeof(ModuleProperties) == 0x18);

// The version of the split interface, written by its modules; single-part modules leave the
// field as the host gave it.
inline constexpr int32_t SplitInterfaceVersion = 2230;

}  // namespace kx
