// A split library that describes itself but cannot make objects: it lacks `makeModule`.
#include <cstdint>

#include "common/boundary.h"
#include "common/module_properties.h"

extern "C" KX_EXPORT int32_t KX_ENTRY KX_CDECL
getModuleProperties(int32_t, kx::ModuleProperties* properties) noexcept {
    if (properties != nullptr) {
        properties->interfaceVersion = kx::SplitInterfaceVersion;
    }
    return 0;
}
