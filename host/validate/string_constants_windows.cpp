#include <windows.h>

#include "host/validate/string_constants.h"

namespace kx::host::validate {

// A loaded DLL's read-only pages, as a stripped ELF library's read-only data: its string
// constants and any other constant there are not told apart, so both pass.
bool amongStringConstants(const char* text) {
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(text, &region, sizeof region) == 0 || region.Type != MEM_IMAGE) {
        return false;
    }
    const DWORD access = region.Protect & 0xFFU;
    return access == PAGE_READONLY || access == PAGE_EXECUTE_READ;
}

}  // namespace kx::host::validate
