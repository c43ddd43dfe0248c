// The reference host against modules that misbehave: it asks for pins a bounded number of
// times, keeps a library loaded while an instance made from it lives, and tells which
// samples a block left unwritten or wrote outside its indexes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "host/probe/block_checker.h"
#include "host/run/single_part_host.h"
#include "host/run/split_host.h"
#include "tests/support/load_error.h"

namespace kx::test {
namespace {

using testing::HasSubstr;

TEST(HostSafety, StopsAskingForPinsOfAModuleThatNeverAnswersFalse) {
    const host::SinglePartPlugin singlePart(KX_ENDLESS_PINS_MODULE_PATH);
    host::SinglePartInstance instance(singlePart);
    EXPECT_THAT(errorOf([&] { instance.open(); }), HasSubstr("more than 4096 pins"));

    const host::SplitPlugin split(KX_ENDLESS_PINS_MODULE_PATH);
    host::SplitProcessor processor(split);
    EXPECT_THAT(errorOf([&] { processor.describePins(); }), HasSubstr("more than 4096 pins"));
}

// The death-test style that runs the case in a fresh program, so that no other case of this
// program holds the library loaded.
class HostLibraryLifetime : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(HostLibraryLifetime, AnInstanceOutlivesThePluginObjectItWasMadeFrom) {
    EXPECT_EXIT(
        {
            auto plugin = std::make_unique<host::SinglePartPlugin>(KX_UNBROKEN_MODULE_PATH);
            auto instance = std::make_unique<host::SinglePartInstance>(*plugin);
            plugin.reset();
            instance->open();
            instance->process(0, 64);
            instance.reset();  // closes the instance through its library's code
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(HostLibraryLifetime, ASplitObjectOutlivesThePluginObjectItWasMadeFrom) {
    EXPECT_EXIT(
        {
            auto plugin = std::make_unique<host::SplitPlugin>(KX_ENDLESS_PINS_MODULE_PATH);
            auto processor = std::make_unique<host::SplitProcessor>(*plugin);
            plugin.reset();
            processor.reset();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

struct BlockCase {
    const char* name;
    const char* path;
    int64_t unwritten;  // over the module's two outputs
    int64_t writtenOutside;
};

class HostBlockCheck : public testing::TestWithParam<BlockCase> {};

TEST_P(HostBlockCheck, CountsWhatTheBlockLeftAndWhatItWroteOutsideItsIndexes) {
    const host::SinglePartPlugin plugin(GetParam().path);
    host::SinglePartInstance instance(plugin);
    const host::BlockChecker checker(instance);
    instance.open();
    for (const int32_t start : {0, 5, 300}) {
        instance.process(start, 64);
        const host::BlockCheck& check = checker.last();
        EXPECT_EQ(check.unwritten, GetParam().unwritten) << "start " << start;
        EXPECT_EQ(check.writtenOutside, GetParam().writtenOutside) << "start " << start;
        EXPECT_EQ(check.nans + check.infinities + check.subnormals, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, HostBlockCheck,
                         testing::Values(BlockCase{"Unbroken", KX_UNBROKEN_MODULE_PATH, 0, 0},
                                         BlockCase{"WritesPastBlock",
                                                   KX_BROKEN_WRITES_PAST_BLOCK_PATH, 0, 2},
                                         BlockCase{"LeavesASampleUnwritten",
                                                   KX_BROKEN_LEAVES_A_SAMPLE_UNWRITTEN_PATH, 2, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(HostBlockCheck, TheClocksBlocksAreWrittenWhollyAndOnlyInside) {
    const host::SinglePartPlugin plugin(KX_BPM_CLOCK_PATH);
    host::SinglePartInstance instance(plugin);
    const host::BlockChecker checker(instance);
    instance.open();
    instance.setPinNow(3, 4);
    for (int block = 0; block < 50; ++block) {
        instance.process(block % 7, 100);
        EXPECT_TRUE(checker.last().clean()) << "block " << block;
    }
}

}  // namespace
}  // namespace kx::test
