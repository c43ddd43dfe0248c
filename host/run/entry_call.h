#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "common/boundary.h"
#include "host/run/misaligned_call.h"

namespace kx::host {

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

}  // namespace kx::host
