// What the host reads from an output buffer after a block: the mark left inside the block,
// the mark lost outside it, and the NaNs, infinities and subnormals written inside.
#include "host/probe/block_check.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The first sample of each kind is kept with its pin and index, over every buffer and block
// added to the check; an input counts every sample that differs from before, bit for bit.
TEST(BlockCheck, KeepsTheFirstSampleOfEachKindWithItsPin) {
    std::vector<float> output(Size, Mark);
    std::fill(output.begin() + Start, output.begin() + Last + 1, 0.5f);
    output[Start + 9] = Nan;
    output[Start + 11] = Nan;
    output[Last + 2] = 0.25f;
    const std::vector<float> before(Size, 0.125f);
    std::vector<float> after = before;
    after[0] = -0.0f;  // outside the block, and the same number, but not the same bits
    after[Last + 1] = 1.0f;
    host::BlockCheck check;
    host::checkOutput(output, Start, Count, check, 4);
    host::checkInput(before, after, check, 2);
    EXPECT_EQ(check.nans, 2);
    EXPECT_EQ(check.writtenOutside, 1);
    EXPECT_EQ(check.inputsChanged, 2);
    EXPECT_FALSE(check.clean());
    const auto first = [&](host::SampleFaultKind kind) {
        return check.first[static_cast<std::size_t>(kind)];
    };
    EXPECT_EQ(first(host::SampleFaultKind::Nan).pin, 4);
    EXPECT_EQ(first(host::SampleFaultKind::Nan).sample, Start + 9);
    EXPECT_EQ(first(host::SampleFaultKind::WrittenOutside).sample, Last + 2);
    EXPECT_EQ(first(host::SampleFaultKind::WrittenOutside).after, std::bit_cast<uint32_t>(0.25f));
    EXPECT_EQ(first(host::SampleFaultKind::InputChanged).pin, 2);
    EXPECT_EQ(first(host::SampleFaultKind::InputChanged).sample, 0);
    EXPECT_EQ(first(host::SampleFaultKind::InputChanged).after, 0x80000000U);
    EXPECT_EQ(first(host::SampleFaultKind::Unwritten).sample, -1);
    // Before open only the writes where a module may never write stay faults.
    const host::BlockCheck outside = check.outsideWritesOnly();
    EXPECT_EQ(outside.nans, 0);
    EXPECT_EQ(outside.first[static_cast<std::size_t>(host::SampleFaultKind::Nan)].sample, -1);
    EXPECT_EQ(outside.writtenOutside + outside.inputsChanged, 3);
}

}  // namespace
}  // namespace kx::test
