// The host's transport model: the time information it hands out block by block.
#include "host/run/transport.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

constexpr double BeatsPerSample = 120.0 / (60.0 * 44100.0);

TEST(Transport, AdvancesOnlyWhilePlayingAndReportsItsState) {
    host::Transport transport(44100.0, 120.0);
    const TimeInfo* info = transport.beginBlock();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->beatPosition, 0.0);
    EXPECT_EQ(info->tempo, 120.0);
    EXPECT_EQ(info->flags & 0xFFu, 0u);
    transport.endBlock(22050);

    EXPECT_EQ(transport.beginBlock()->beatPosition, 0.0);  // stopped: the position holds
    transport.start();
    info = transport.beginBlock();
    EXPECT_EQ(info->flags & 0xFFu, TimeInfoFlags::TransportPlaying);
    transport.endBlock(22050);
    EXPECT_DOUBLE_EQ(transport.beginBlock()->beatPosition, 1.0);

    // The record's position is that of buffer index 0.
    EXPECT_DOUBLE_EQ(transport.beginBlock(100)->beatPosition, 1.0 - 100 * BeatsPerSample);
}

TEST(Transport, ScheduledChangesApplyAtTheFirstBlockAtOrAfterTheirTime) {
    host::Transport transport(44100.0, 120.0);
    transport.schedule({1000, host::Transport::Change::Start});
    transport.schedule({3000, host::Transport::Change::Tempo, 60.0});
    transport.schedule({3000, host::Transport::Change::Jump, 8.0});
    transport.schedule({5000, host::Transport::Change::AnswerNull});
    transport.schedule({6000, host::Transport::Change::AnswerRecords});
    transport.schedule({6000, host::Transport::Change::Stop});

    EXPECT_EQ(transport.beginBlock()->flags & 0xFFu, 0u);
    transport.endBlock(1024);  // the start at 1000 applies at 1024
    const TimeInfo* info = transport.beginBlock();
    EXPECT_EQ(info->flags & 0xFFu, TimeInfoFlags::TransportPlaying);
    EXPECT_EQ(info->beatPosition, 0.0);
    transport.endBlock(1024);
    EXPECT_DOUBLE_EQ(transport.beginBlock()->beatPosition, 1024 * BeatsPerSample);
    transport.endBlock(1024);  // 3072: tempo and jump, in their order
    info = transport.beginBlock();
    EXPECT_EQ(info->tempo, 60.0);
    EXPECT_EQ(info->beatPosition, 8.0);
    transport.endBlock(2048);  // 5120: no record
    EXPECT_EQ(transport.beginBlock(), nullptr);
    transport.endBlock(1024);  // 6144: records again, stopped where it stood
    info = transport.beginBlock();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->flags & 0xFFu, 0u);
    EXPECT_DOUBLE_EQ(info->beatPosition, 8.0 + 3072 * BeatsPerSample / 2);
}

TEST(Transport, ATempoItCannotCountWithHoldsThePosition) {
    host::Transport transport(44100.0, 120.0);
    transport.start();
    transport.endBlock(22050);
    transport.setTempo(std::numeric_limits<double>::quiet_NaN());
    transport.endBlock(22050);
    transport.setTempo(120.0);
    transport.endBlock(22050);
    EXPECT_DOUBLE_EQ(transport.beginBlock()->beatPosition, 2.0);
}

}  // namespace
}  // namespace kx::test
