#pragma once

#include <gtest/gtest.h>

#include <string>

namespace kx::test {

// How far off a 16-byte boundary the stack is at the host's call: every multiple of 4 that
// a host keeping only 4-byte alignment can leave. A session so entered is compared with one
// entered aligned (0).
inline constexpr unsigned MisalignedBy[] = {4U, 8U, 12U};

// "By4" for the case of a stack 4 bytes off.
inline std::string misalignmentName(const testing::TestParamInfo<unsigned>& info) {
    return "By" + std::to_string(info.param);
}

}  // namespace kx::test

// The test's own host callbacks do not count on the plug-in calling them with the stack
// aligned: they realign for themselves.
#define KX_TEST_HOST_ENTRY __attribute__((force_align_arg_pointer))
