#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "common/boundary.h"
#include "host/run/misaligned_call.h"

namespace kx::test {

// How far off a 16-byte boundary the stack is at the host's call: every multiple of 4 that
// a host keeping only 4-byte alignment can leave. A session so entered is compared with one
// entered aligned (0).
inline constexpr unsigned MisalignedBy[] = {4U, 8U, 12U};

// "By4" for the case of a stack 4 bytes off.
inline std::string misalignmentName(const testing::TestParamInfo<unsigned>& info) {
    return "By" + std::to_string(info.param);
}

// One argument as the word the host pushes for it.
template <class Argument>
std::uint32_t word(Argument argument) noexcept {
    if constexpr (std::is_null_pointer_v<Argument>) {
        return 0;
    } else if constexpr (std::is_pointer_v<Argument>) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(argument));
    } else if constexpr (std::is_same_v<Argument, float>) {
        return std::bit_cast<std::uint32_t>(argument);
    } else {
        return static_cast<std::uint32_t>(argument);
    }
}

// Calls `entry` with the arguments pushed as words, `misalignment` bytes past a 16-byte
// boundary; answers eax.
template <class Entry, class... Arguments>
std::uint32_t enter(Entry entry, unsigned misalignment, Arguments... arguments) {
    const std::vector<std::uint32_t> words{word(arguments)...};
    return host::callMisaligned(reinterpret_cast<const void*>(entry), words, misalignment);
}

}  // namespace kx::test

// The test's own host callbacks do not count on the plug-in calling them with the stack
// aligned: they realign for themselves.
#define KX_TEST_HOST_ENTRY __attribute__((force_align_arg_pointer))
