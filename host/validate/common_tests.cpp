#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/elf_symbols.h"
#include "host/validate/test_case.h"

namespace kx::host::validate {

uint64_t testSeed(uint64_t seed, const std::string& group, int index) noexcept {
    uint64_t hash = seed * 0x9E3779B97F4A7C15ULL + static_cast<uint64_t>(index);
    for (const char letter : group) {
        hash = (hash ^ static_cast<unsigned char>(letter)) * 0x100000001B3ULL;
    }
    return hash;
}

bool validText(const char* text) noexcept {
    if (text == nullptr) {
        return true;
    }
    constexpr std::size_t LongestText = 4096;
    for (std::size_t length = 0; length < LongestText; ++length) {
        const auto letter = static_cast<unsigned char>(text[length]);
        if (letter == '\0') {
            return true;
        }
        if (letter < 0x20 && letter != '\n' && letter != '\t') {
            return false;
        }
    }
    return false;
}

void addLoadingTests(std::vector<TestCase>& tests, const std::string& path,
                     std::vector<std::string> exports, const std::function<void(Session&)>& cycle,
                     const ValidationOptions& options) {
    std::sort(exports.begin(), exports.end());
    tests.push_back({"loading", "exports", testSeed(options.seed, "loading", 0),
                     [path, exports](Session& session) {
                         const ElfFacts facts = readElf(path);
                         if (facts.exports != exports) {
                             std::string found;
                             for (const std::string& name : facts.exports) {
                                 found += (found.empty() ? "" : ", ") + name;
                             }
                             session.fail("exports " + found);
                         }
                     }});
    tests.push_back({"loading", "load, use and unload 100 times",
                     testSeed(options.seed, "loading", 1), [cycle](Session& session) {
                         for (int round = 0; round < 100 && !session.failed(); ++round) {
                             cycle(session);
                         }
                     }});
}

}  // namespace kx::host::validate
