// Host records at the edge of readable memory: the module reads exactly the bytes the
// interface gives and not one more. Each case runs in a child, where a read past the
// record's end faults instead of ending the test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/run/guarded_page.h"
#include "single_part/interface_codes.h"
#include "single_part/module_event.h"
#include "single_part/module_record.h"
#include "tests/bpm_clock/clock_session.h"
#include "tests/support/plugins.h"

namespace kx::test {
namespace {

// The time information ends with the flags byte at offset 84.
constexpr std::size_t TimeInfoBytes = 85;

// A host that answers the time-information request with a record of exactly those bytes,
// the next one unreadable. It drives the clock through its record as the host does.
class EdgeOfPageHost {
public:
    EdgeOfPageHost(double tempo, bool playing)
        : timeInfo_(static_cast<unsigned char*>(page_.endingAt(TimeInfoBytes))) {
        const double beatPosition = 0.0;
        std::memcpy(timeInfo_ + 24, &beatPosition, sizeof beatPosition);
        std::memcpy(timeInfo_ + 32, &tempo, sizeof tempo);
        timeInfo_[84] = playing ? 2 : 0;
        current = this;
        record_ = bpmClock().mainEntry()(&answer);
        for (int32_t pinIndex = 0; pinIndex < 3; ++pinIndex) {
            PinDescriptor descriptor{};
            dispatch(ModuleOpcode::GetPinDescriptor, pinIndex,
                     reinterpret_cast<intptr_t>(&descriptor));
            float* buffer = buffers_[static_cast<std::size_t>(pinIndex)].data();
            std::memcpy(descriptor.variable, &buffer, sizeof buffer);
        }
        dispatch(ModuleOpcode::Open);
        ModuleEvent divide{0, EventType::PinUpdate, PinState::ChangedOnce, 4, PulseDivide, nullptr};
        dispatch(ModuleOpcode::Event, 0, reinterpret_cast<intptr_t>(&divide));
    }
    EdgeOfPageHost(const EdgeOfPageHost&) = delete;
    EdgeOfPageHost& operator=(const EdgeOfPageHost&) = delete;
    ~EdgeOfPageHost() { dispatch(ModuleOpcode::Close); }

    void process() { record_->process(record_, 0, BlockSize); }
    float last(int32_t pinIndex) const {
        return buffers_[static_cast<std::size_t>(pinIndex)][BlockSize - 1];
    }

private:
    static constexpr int32_t BlockSize = 64;

    void dispatch(int32_t opcode, int32_t a = 0, intptr_t p = 0) {
        record_->dispatch(record_, opcode, a, 0, p, 0.0f);
    }

    static int32_t KX_CDECL answer(void*, int32_t opcode, int32_t, int32_t, intptr_t, float) {
        switch (opcode) {
        case ModuleService::TimeInfo:
            return static_cast<int32_t>(reinterpret_cast<intptr_t>(current->timeInfo_));
        case ModuleService::PinCount:
            return 4;
        default:
            return 0;
        }
    }

    static inline EdgeOfPageHost* current = nullptr;
    host::GuardedPage page_;
    unsigned char* timeInfo_;
    ModuleRecord* record_ = nullptr;
    std::vector<std::vector<float>> buffers_{3, std::vector<float>(BlockSize)};
};

TEST(HostRecordAtTheEdge, TheClockReadsTheTimeInformationUpToItsFlagsByteOnly) {
    const auto inChild = [&] {
        EdgeOfPageHost host(120.0, true);
        for (int block = 0; block < 100; ++block) {
            host.process();
        }
        const bool followed = host.last(TempoOut) == 12.0f && host.last(TransportRun) == 1.0f;
        std::_Exit(followed ? 0 : 3);
    };
    EXPECT_EXIT(inChild(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kx::test
