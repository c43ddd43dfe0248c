#include "host/validate/run_on_texts.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "host/describe/elf_symbols.h"

namespace kx::host::validate {
namespace {

// Whether `text` lies where the linker keeps string constants, which it may store inside
// one another: a loaded library's read-only data, inside no object the library names.
// Anything else (writable data, the heap, a named array) holds each text on its own.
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

}  // namespace

void checkRunOnTexts(Session& session, const std::vector<HandedText>& texts) {
    for (const HandedText& first : texts) {
        if (first.text == nullptr) {
            continue;
        }
        const char* end = first.text + std::strlen(first.text);
        for (const HandedText& second : texts) {
            // The same text handed twice is one text. A later start up to the first's
            // terminator is read as part of the first, and then ends where the first ends.
            if (second.text == nullptr || second.text <= first.text || second.text > end ||
                (amongStringConstants(first.text) && amongStringConstants(second.text))) {
                continue;
            }
            session.fail(first.what + " runs on into " + second.what +
                         ": no terminator before the other begins, and not where the linker "
                         "keeps string constants");
        }
    }
}

}  // namespace kx::host::validate
