// What the host reads from an output buffer after a block: the mark left inside the block,
// the mark lost outside it, and the NaNs, infinities and subnormals written inside.
#include "host/probe/block_check.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace kx::test {
namespace {

constexpr int32_t Start = 3;
constexpr int32_t Count = 200;  // several of the check's stretches, the last one partial
constexpr std::size_t Size = Start + Count + host::GuardSamples;

struct Planted {
    std::size_t index;
    float value;
};

struct CheckCase {
    const char* name;
    std::vector<Planted> planted;  // over a block written with 0.5 and a marked rest
    host::BlockCheck expected;
};

class BlockCheckCounts : public testing::TestWithParam<CheckCase> {};

TEST_P(BlockCheckCounts, CountsEachKindWhereverItStands) {
    std::vector<float> buffer(Size, std::bit_cast<float>(host::MarkedNan));
    for (std::size_t index = Start; index < Start + Count; ++index) {
        buffer[index] = 0.5f;
    }
    for (const Planted& planted : GetParam().planted) {
        buffer[planted.index] = planted.value;
    }
    host::BlockCheck check;
    host::checkOutput(buffer, Start, Count, check);
    const host::BlockCheck& expected = GetParam().expected;
    EXPECT_EQ(check.unwritten, expected.unwritten);
    EXPECT_EQ(check.writtenOutside, expected.writtenOutside);
    EXPECT_EQ(check.nans, expected.nans);
    EXPECT_EQ(check.infinities, expected.infinities);
    EXPECT_EQ(check.subnormals, expected.subnormals);
}

const float Mark = std::bit_cast<float>(host::MarkedNan);
const float Nan = std::numeric_limits<float>::quiet_NaN();
const float Infinity = std::numeric_limits<float>::infinity();
const float Subnormal = std::numeric_limits<float>::denorm_min();
constexpr std::size_t Last = Start + Count - 1;

INSTANTIATE_TEST_SUITE_P(
    Buffers, BlockCheckCounts,
    testing::Values(CheckCase{"Clean", {{Start, 0.0f}, {Last, -0.0f}, {100, 1e-37f}}, {}},
                    CheckCase{"MarkLeftInside",
                              {{Start, Mark}, {Start + 64, Mark}, {Last, Mark}},
                              {3, 0, 0, 0, 0}},
                    CheckCase{"MarkLostOutside",
                              {{0, 0.0f}, {Last + 1, 1.0f}, {Size - 1, Nan}},
                              {0, 3, 0, 0, 0}},
                    CheckCase{"NanInfinitySubnormalInside",
                              {{Start + 1, Nan},
                               {Start + 70, -Infinity},
                               {Start + 130, Infinity},
                               {Last, Subnormal},
                               {Last - 1, -Subnormal}},
                              {0, 0, 1, 2, 2}},
                    CheckCase{"ANanThatIsNotTheMark",
                              {{Start + 5, std::bit_cast<float>(host::MarkedNan + 1)}},
                              {0, 0, 1, 0, 0}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(BlockCheck, ABlockBeyondTheBufferLeavesEverySampleOutside) {
    const std::vector<float> buffer(10, 0.0f);
    for (const auto& [start, count] : {std::pair{20, 5}, std::pair{-4, 0}, std::pair{0, -3}}) {
        host::BlockCheck check;
        host::checkOutput(buffer, start, count, check);
        EXPECT_EQ(check.writtenOutside, 10) << start << " " << count;
        EXPECT_EQ(check.unwritten, 0);
    }
}

}  // namespace
}  // namespace kx::test
