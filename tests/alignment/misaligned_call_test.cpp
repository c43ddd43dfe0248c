// The hand-written misaligned call itself: the callee must see the stack exactly where it was
// asked for and its arguments in order, or the entry tests prove nothing.
#include "host/run/misaligned_call.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

#include "common/boundary.h"
#include "host/run/entry_call.h"
#include "tests/alignment/misaligned_entry.h"

namespace kx::test {
namespace {

// Answers the stack pointer as it was at the caller's call instruction.
__attribute__((naked, noinline)) uint32_t KX_CDECL stackAtCall() noexcept {
    __asm__(
        "leal 4(%esp), %eax\n"
        "ret\n");
}

// Answers its arguments as decimal digits, the first one highest, so that a swapped or lost
// word shows.
KX_TEST_HOST_ENTRY uint32_t KX_CDECL digits(uint32_t first, uint32_t second,
                                            uint32_t third) noexcept {
    return first * 100U + second * 10U + third;
}

TEST(MisalignedCall, CalleeSeesTheAskedAlignmentAndEveryWordInOrder) {
    const std::array<uint32_t, 3> words{1, 2, 3};
    for (const unsigned misalignment : {0U, 4U, 8U, 12U}) {
        SCOPED_TRACE(testing::Message() << "misaligned by " << misalignment);
        EXPECT_EQ(
            host::callMisaligned(reinterpret_cast<const void*>(&stackAtCall), words, misalignment) %
                16U,
            misalignment);
        EXPECT_EQ(host::callMisaligned(reinterpret_cast<const void*>(&digits), words, misalignment),
                  123U);
    }
}

KX_TEST_HOST_ENTRY uint32_t KX_CDECL floatBits(float value) noexcept {
    return std::bit_cast<uint32_t>(value);
}

KX_TEST_HOST_ENTRY uint32_t KX_CDECL pointerAndInteger(const void* pointer,
                                                       int32_t value) noexcept {
    return static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(pointer)) ^
           static_cast<uint32_t>(value);
}

// The host's entry call pushes each argument as its own 32-bit word: a float as its bits, not
// converted; a pointer as its address; a negative integer as its two's complement.
TEST(MisalignedCall, TheHostsEntryCallPushesEachArgumentAsItsWord) {
    const char target = 0;
    const auto address = static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(&target));
    for (const unsigned misalignment : MisalignedBy) {
        SCOPED_TRACE(testing::Message() << "misaligned by " << misalignment);
        EXPECT_EQ(host::callEntry(&floatBits, misalignment, 1.0f), 0x3F800000U);
        EXPECT_EQ(host::callEntry(&floatBits, misalignment, -0.0f), 0x80000000U);
        EXPECT_EQ(host::callEntry(&pointerAndInteger, misalignment,
                                  static_cast<const void*>(&target), int32_t{-2}),
                  address ^ 0xFFFFFFFEU);
    }
}

}  // namespace
}  // namespace kx::test
