// The switch's processing object: what it tells the host when opened and in every block.
#include <gtest/gtest.h>

#include <vector>

#include "host/probe/reported_pin_count.h"
#include "split/interface_codes.h"
#include "tests/support/split_session.h"

namespace kx::test {
namespace {

TEST(SwitchProcessing, OpenBindsBuildsNoPinsAndSaysItIsIdle) {
    // No pin of the switch is kept on this side, whatever the host counts.
    for (int32_t pinCount : {12, 0, 100}) {
        SCOPED_TRACE(pinCount);
        host::SplitProcessor processor(panelSwitch());
        processor.describePins();
        const host::ReportedPinCount reportedCount(processor, pinCount);
        const ObjectFunction unbound = processor.record()->process;
        processor.open();
        EXPECT_EQ(opcodesOf(processor.log()),
                  (std::vector<int32_t>{ProcessService::ProcessChanged, ProcessService::PinCount,
                                        ProcessService::Idle}));
        for (const host::HostCall& call : processor.log().calls()) {
            EXPECT_EQ(call.a, 0);
            EXPECT_EQ(call.b, 0);
            EXPECT_EQ(call.p, 0);
            EXPECT_EQ(call.f, 0.0f);
        }
        EXPECT_NE(processor.record()->process, unbound);
        const ProcessBinding& bound = *processor.bindingInfo().binding;
        EXPECT_EQ(bound.code, processor.record()->process);
        EXPECT_EQ(bound.qualifier1, 0u);
        EXPECT_EQ(bound.qualifier2, 0u);
        EXPECT_EQ(bound.qualifier3, 0u);
    }
}

TEST(SwitchProcessing, EachBlockSendsOneIdleAndNothingElse) {
    host::SplitProcessor processor(panelSwitch());
    processor.open();
    for (int block = 0; block < 3; ++block) {
        processor.log().clear();
        processor.process(64);
        EXPECT_EQ(opcodesOf(processor.log()), std::vector<int32_t>{ProcessService::Idle});
    }
    EXPECT_EQ(processor.processChanges(), 1);
    EXPECT_EQ(processor.dispatch(ProcessOpcode::Close), 1);
}

}  // namespace
}  // namespace kx::test
