#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/boundary.h"
#include "host/run/host_error.h"
#include "host/run/misaligned_call.h"
#include "host/run/plugin_calls.h"
#include "host/run/realtime_watch.h"

namespace kx::host {

// Maps the record address that a module passes with every host call to the host object that
// serves it. A host has one callback for all its instances and tells them apart this way.
template <class Object>
class RecordRegistry {
public:
    void add(const void* record, Object* object) {
        const std::lock_guard lock(mutex_);
        entries_.emplace_back(record, object);
    }

    void remove(const void* record) noexcept {
        const std::lock_guard lock(mutex_);
        std::erase_if(entries_, [record](const auto& entry) { return entry.first == record; });
    }

    Object* find(const void* record) const noexcept {
        const std::lock_guard lock(mutex_);
        const auto found =
            std::find_if(entries_.begin(), entries_.end(),
                         [record](const auto& entry) { return entry.first == record; });
        return found != entries_.end() ? found->second : nullptr;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<const void*, Object*>> entries_;
};

// The registry of one kind of host object; there is one per program.
template <class Object>
RecordRegistry<Object>& registryOf() {
    static RecordRegistry<Object> registry;
    return registry;
}

// The host's callback for one kind of object, handed to every object of that kind: the record
// tells which one asks. A record the host does not hold (yet, or any more) is answered 0.
// A plug-in may call it with the stack aligned to 4 bytes only: it realigns on entry.
template <class Object>
__attribute__((force_align_arg_pointer)) int32_t KX_CDECL answerThroughRegistry(
    void* record, int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept {
    // What the host does to answer is the host's own work, not the plug-in's audio path.
    const realtime::HostSideScope hostSide;
    Object* object = registryOf<Object>().find(record);
    return object != nullptr ? object->answer(opcode, a, b, p, f) : 0;
}

// The words of a call's arguments as they lie on the stack, each 32 bits.
template <class... Arguments>
std::array<std::uint32_t, sizeof...(Arguments)> argumentWords(Arguments... arguments) noexcept {
    const auto word = [](auto argument) -> std::uint32_t {
        if constexpr (std::is_pointer_v<decltype(argument)>) {
            return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(argument));
        } else {
            return std::bit_cast<std::uint32_t>(argument);
        }
    };
    return {word(arguments)...};
}

// Calls a plug-in's entry with the given arguments, the stack pointer `misalignment` bytes
// past a 16-byte boundary (0: an ordinary call).
template <class Result, class... Arguments>
Result callEntry(Result(KX_CDECL* entry)(Arguments...), unsigned misalignment,
                 Arguments... arguments) noexcept {
    if (misalignment == 0) {
        return entry(arguments...);
    }
    const auto words = argumentWords(arguments...);
    const std::uint32_t result =
        callMisaligned(reinterpret_cast<const void*>(entry), words, misalignment);
    if constexpr (std::is_pointer_v<Result>) {
        return reinterpret_cast<Result>(static_cast<std::uintptr_t>(result));
    } else if constexpr (!std::is_void_v<Result>) {
        return static_cast<Result>(result);
    }
}

// One dispatcher call on a record the host holds. After the close opcode the object and its
// record are gone: the record leaves the registry (only after the call, which may still ask
// the host) and the holder's pointer is cleared. Throws HostError once the record is closed,
// and when the plug-in (`file`) lets an exception out.
template <class Record, class Object>
int32_t dispatchRecord(Record*& record, RecordRegistry<Object>& registry, int32_t closeOpcode,
                       const char* closedMessage, const std::string& file, const char* entry,
                       int32_t opcode, int32_t a, int32_t b, intptr_t p, float f,
                       unsigned misalignment = 0) {
    if (record == nullptr) {
        throw HostError(closedMessage);
    }
    Record* const called = record;
    const int32_t result = callPlugin(file, entry, opcode, -1, [&] {
        return callEntry(called->dispatch, misalignment, called, opcode, a, b, p, f);
    });
    if (opcode == closeOpcode) {
        registry.remove(record);
        record = nullptr;
    }
    return result;
}

// Closes a record the host still holds, as a holder's destructor does.
template <class Record, class Object>
void closeRecord(Record*& record, RecordRegistry<Object>& registry, int32_t closeOpcode,
                 const std::string& file, const char* entry) noexcept {
    if (record != nullptr) {
        const PluginCall call(file, entry, closeOpcode);
        record->dispatch(record, closeOpcode, 0, 0, 0, 0.0f);
        registry.remove(record);
        record = nullptr;
    }
}

}  // namespace kx::host
