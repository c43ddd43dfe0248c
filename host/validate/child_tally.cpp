#include "host/validate/child_tally.h"

#include <algorithm>
#include <cstring>

namespace kx::host::validate {

const char* badInputName(std::size_t index) noexcept {
    static constexpr const char* Names[BadInputClasses] = {
        "opcode out of range", "integer extreme",  "float special", "null pointer",
        "pin index",           "sample rate",      "block size",    "event stamp",
        "event type",          "choice value",     "tempo",         "beat position",
        "no time information", "call out of order"};
    return index < BadInputClasses ? Names[index] : "";
}

int32_t ChildTally::entryIndex(std::string_view name) noexcept {
    for (std::size_t slot = 0; slot < TalliedEntries; ++slot) {
        EntryTally& entry = entries[slot];
        if (entry.name[0] == '\0') {
            const std::size_t length = std::min(name.size(), EntryNameSize - 1);
            std::memcpy(entry.name, name.data(), length);
            entry.name[length] = '\0';
            return static_cast<int32_t>(slot);
        }
        if (name == entry.name) {
            return static_cast<int32_t>(slot);
        }
    }
    return static_cast<int32_t>(TalliedEntries - 1);
}

}  // namespace kx::host::validate
