// Host records at the edge of readable memory: the module reads exactly the bytes the
// interface gives and not one more. Each case runs in a child, where a read past the
// record's end faults instead of ending the test program.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/probe/guarded_records.h"
#include "host/run/single_part_host.h"
#include "tests/support/clock_session.h"
#include "tests/support/plugins.h"

namespace kx::test {
namespace {

// The host's guarded mode answers the time-information request with the record up to its
// flags byte at offset 84, ending where readable memory ends; its events end there too.
TEST(HostRecordAtTheEdge, TheClockReadsTheTimeInformationUpToItsFlagsByteOnly) {
    const auto inChild = [&] {
        host::SinglePartInstance instance(bpmClock());
        const host::GuardedRecords guarded(instance);
        instance.open();
        instance.setPinNow(PulseDivide, 4);
        instance.transport().setTempo(120.0);
        instance.transport().start();
        for (int block = 0; block < 100; ++block) {
            instance.process(0, 64);
        }
        const bool followed = instance.output(TempoOut).back() == 12.0f &&
                              instance.output(TransportRun).back() == 1.0f;
        std::_Exit(followed ? 0 : 3);
    };
    EXPECT_EXIT(inChild(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kx::test
