#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <exception>

#include "host/describe/elf_symbols.h"
#include "host/validate/string_constants.h"

namespace kx::host::validate {

bool amongStringConstants(const char* text) {
    Dl_info info{};
    link_map* library = nullptr;
    if (dladdr1(text, &info, reinterpret_cast<void**>(&library), RTLD_DL_LINKMAP) == 0 ||
        library == nullptr || info.dli_fname == nullptr) {
        return false;
    }
    ElfFacts facts;
    try {
        facts = readElf(info.dli_fname);
    } catch (const std::exception&) {
        return false;
    }
    const auto at = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text) - library->l_addr);
    const auto holdsIt = [at](const ElfRange& range) { return range.holds(at); };
    return std::any_of(facts.readOnlyData.begin(), facts.readOnlyData.end(), holdsIt) &&
           std::none_of(facts.namedObjects.begin(), facts.namedObjects.end(), holdsIt);
}

}  // namespace kx::host::validate
