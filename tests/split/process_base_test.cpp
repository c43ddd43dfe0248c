// The processing-side base: its record, dispatcher, process binding and the events that the
// host hands back, through the split probe module and the reference host.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "host/probe/reported_pin_count.h"
#include "split/interface_codes.h"
#include "tests/support/split_session.h"

namespace kx::test {
namespace {

using namespace splitprobe;

TEST(ProcessRecord, IsFilledByTheConstructor) {
    host::SplitProcessor processor(splitProbe(), {.hostData = 0xD00DFEEDu});
    const ProcessRecord& record = *processor.record();
    EXPECT_EQ(record.magic, 0x68006A00u);
    EXPECT_EQ(record.version, 1u);
    EXPECT_EQ(record.hostData, 0xD00DFEEDu);
    EXPECT_NE(record.owner, nullptr);
    EXPECT_EQ(record.reserved10, 0u);
    EXPECT_NE(record.dispatch, nullptr);
    EXPECT_NE(record.process, nullptr);  // the base's empty function until one is bound
    EXPECT_NE(record.event, nullptr);
    for (uint32_t word : record.reserved20) {
        EXPECT_EQ(word, 0u);
    }
}

TEST(ProcessDispatcher, SettingsAreStoredAndDefaultTo44100And1024) {
    host::SplitProcessor fresh(splitProbe());
    fresh.open();
    auto settings = fresh.log().withOpcode(Settings);
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].a, 1024);
    EXPECT_EQ(settings[0].f, 44100.0f);

    host::SplitProcessor configured(splitProbe());
    configured.setSampleRate(48000.0f);
    configured.setBlockSize(256);
    configured.open();
    settings = configured.log().withOpcode(Settings);
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].a, 256);
    EXPECT_EQ(settings[0].f, 48000.0f);
}

TEST(ProcessDispatcher, Opcode8PassesItsValueOnlyWhenPositive) {
    for (int32_t a : {0, -1, INT_MIN, 1, 77}) {
        SCOPED_TRACE(a);
        host::SplitProcessor processor(splitProbe());
        EXPECT_EQ(processor.dispatch(ProcessOpcode::Dispatch8, a), 0);
        EXPECT_EQ(processor.log().count(Dispatch8), 1u);
        const auto values = processor.log().withOpcode(Dispatch8Value);
        if (a > 0) {
            ASSERT_EQ(values.size(), 1u);
            EXPECT_EQ(values[0].a, a);
            EXPECT_EQ(opcodesOf(processor.log()),
                      (std::vector<int32_t>{Dispatch8, Dispatch8Value}));
        } else {
            EXPECT_TRUE(values.empty());
        }
    }
}

TEST(ProcessDispatcher, Opcode12PassesBFirst) {
    host::SplitProcessor processor(splitProbe());
    EXPECT_EQ(processor.dispatch(ProcessOpcode::Dispatch12, 10, 20, 30), 0);
    const auto calls = processor.log().withOpcode(Dispatch12);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].a, 20);
    EXPECT_EQ(calls[0].b, 10);
    EXPECT_EQ(calls[0].p, 30);
}

TEST(ProcessDispatcher, OpcodesWithoutAHandlerAnswerZeroAndCallNothing) {
    host::SplitProcessor processor(splitProbe());
    for (int32_t opcode : {4, 5, 7, 9, 10, 11, 14, 15, 1000, -1, INT_MIN}) {
        EXPECT_EQ(processor.dispatch(opcode, 1, 1, 1, 1.0f), 0) << opcode;
    }
    EXPECT_TRUE(processor.log().calls().empty());
}

TEST(ProcessDispatcher, DescriptorRequestsAnswerOneOrZero) {
    host::SplitProcessor processor(splitProbe(), {.moduleIndex = Layout::ThreeKept});
    PinDescriptor descriptor{};
    EXPECT_EQ(processor.dispatch(ProcessOpcode::GetPinDescriptor, 2, 0,
                                 reinterpret_cast<intptr_t>(&descriptor)),
              1);
    EXPECT_EQ(descriptor.datatype, PinDatatype::Float);
    EXPECT_EQ(processor.dispatch(ProcessOpcode::GetPinDescriptor, 3, 0,
                                 reinterpret_cast<intptr_t>(&descriptor)),
              0);
    EXPECT_EQ(processor.dispatch(ProcessOpcode::GetPinDescriptor, 0, 0, 0), 0);  // no record
}

TEST(ProcessDispatcher, CloseAnswersOneAfterTheModulesClose) {
    host::SplitProcessor processor(splitProbe());
    processor.open();
    processor.log().clear();
    EXPECT_EQ(processor.dispatch(ProcessOpcode::Close), 1);
    EXPECT_TRUE(processor.closed());
    EXPECT_EQ(opcodesOf(processor.log()), std::vector<int32_t>{Closed});
}

// --- the process binding ----------------------------------------------------------------

struct BindStep {
    const char* what;
    int32_t command;
    std::vector<uint32_t> qualifiers;
    int changes;  // service 22 calls this step sends
};

TEST(ProcessBinding, OnlyADifferentBindingReachesTheHost) {
    const BindStep steps[] = {
        {"a new code address", Command::BindA, {0, 0, 0}, 1},
        {"the same binding", Command::BindA, {0, 0, 0}, 0},
        {"a new third qualifier", Command::BindA, {0, 0, 1}, 1},
        {"a new first qualifier", Command::BindA, {5, 0, 1}, 1},
        {"the same qualifiers again", Command::BindA, {5, 0, 1}, 0},
        {"another code address with the same qualifiers", Command::BindB, {5, 0, 1}, 1},
        {"no code", Command::BindNull, {5, 0, 1}, 1},
        {"no code with other qualifiers", Command::BindNull, {7, 8, 9}, 0},
        {"no code with zeros", Command::BindNull, {0, 0, 0}, 0},
        {"code again", Command::BindB, {0, 0, 0}, 1},
    };
    host::SplitProcessor processor(splitProbe());
    processor.open();
    for (const BindStep& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = processor.processChanges();
        command(processor, step.command, reinterpret_cast<intptr_t>(step.qualifiers.data()));
        EXPECT_EQ(processor.processChanges() - before, step.changes);
        const ProcessBinding& bound = *processor.bindingInfo().binding;
        EXPECT_EQ(bound.code, processor.record()->process);
        EXPECT_EQ(step.command == Command::BindNull, bound.code == nullptr);
    }
    // What was not a change was not stored either: the qualifiers of the last null binding
    // that counted, not those of the ones that did not.
    host::SplitProcessor nulls(splitProbe());
    const uint32_t first[] = {1, 2, 3};
    const uint32_t second[] = {4, 5, 6};
    command(nulls, Command::BindNull, reinterpret_cast<intptr_t>(first));
    command(nulls, Command::BindNull, reinterpret_cast<intptr_t>(second));
    const ProcessBinding& kept = *nulls.bindingInfo().binding;
    EXPECT_EQ(kept.code, nullptr);
    EXPECT_EQ(kept.qualifier1, 1u);
    EXPECT_EQ(kept.qualifier3, 3u);
    EXPECT_EQ(nulls.processChanges(), 1);
}

TEST(ProcessBinding, TheHostCallsWhateverTheRecordHoldsForEachBlock) {
    host::SplitProcessor processor(splitProbe());
    processor.open();
    processor.process(16);  // the base's empty function
    command(processor, Command::BindA);
    processor.process(16);
    command(processor, Command::BindB);
    processor.process(16);
    command(processor, Command::BindNull);
    processor.process(16);  // nothing to call
    std::vector<int32_t> runs;
    for (const host::HostCall& call : processor.log().calls()) {
        if (call.opcode == ProcessA || call.opcode == ProcessB) {
            runs.push_back(call.opcode);
        }
    }
    EXPECT_EQ(runs, (std::vector<int32_t>{ProcessA, ProcessB}));
}

TEST(ProcessBinding, Opcode13AnswersOneSharedRecordNamingTheAskingObject) {
    host::SplitProcessor first(splitProbe());
    host::SplitProcessor second(splitProbe());
    const uint32_t firstWords[] = {1, 2, 3};
    const uint32_t secondWords[] = {4, 5, 6};
    command(first, Command::BindA, reinterpret_cast<intptr_t>(firstWords));
    command(second, Command::BindB, reinterpret_cast<intptr_t>(secondWords));

    const ProcessBindingInfo& info = first.bindingInfo();
    EXPECT_EQ(info.entryCount, 1u);
    EXPECT_EQ(info.entrySize, 16u);
    EXPECT_EQ(info.reserved, 0u);
    const ProcessBinding* firstBinding = info.binding;
    EXPECT_EQ(firstBinding->code, first.record()->process);
    EXPECT_EQ(firstBinding->qualifier2, 2u);

    const ProcessBindingInfo& again = second.bindingInfo();
    EXPECT_EQ(&again, &info);
    EXPECT_NE(info.binding, firstBinding);
    EXPECT_EQ(info.binding->code, second.record()->process);
    EXPECT_NE(info.binding->code, firstBinding->code);
    EXPECT_EQ(info.binding->qualifier1, 4u);
    EXPECT_EQ(info.binding->qualifier3, 6u);
}

// --- events -----------------------------------------------------------------------------

// A probe whose pins (one Float kept, one Boolean that repeats) can take pin updates, with
// a process function that reports each block.
class ProcessEvents : public testing::Test {
protected:
    static constexpr uint32_t Origin = 5000;

    void SetUp() override {
        const host::ReportedPinCount reportedCount(processor, 3);
        processor.setBlockSize(8);
        processor.setSampleClock(Origin);
        processor.open();
        command(processor, Command::BindA);
        processor.log().clear();
    }

    void post(uint32_t offset, int32_t type, int32_t a, int32_t b, intptr_t target = 0) {
        ProcessEvent event{Origin + offset, type, a, b, target, 0};
        command(processor, Command::Post, reinterpret_cast<intptr_t>(&event));
    }

    // What the probe reported, as short lines; times relative to Origin.
    std::vector<std::string> reports() {
        std::vector<std::string> lines;
        for (const host::HostCall& call : processor.log().calls()) {
            const std::string at = " @" + std::to_string(static_cast<uint32_t>(call.p) - Origin);
            switch (call.opcode) {
            case ProcessA:
                lines.push_back("process" + at);
                break;
            case Deferred:
                lines.push_back("deferred" + at);
                break;
            case Data:
                lines.push_back("data " + std::to_string(call.a) + "," + std::to_string(call.b) +
                                at);
                break;
            case PinUpdate:
                lines.push_back("pin " + std::to_string(call.a) + " state " +
                                std::to_string(call.b));
                break;
            case PinState:
                lines.push_back("state " + std::to_string(call.a) + "=" + std::to_string(call.b));
                break;
            default:
                break;
            }
        }
        processor.log().clear();
        return lines;
    }

    host::SplitProcessor processor{splitProbe(), {.moduleIndex = Layout::RepeatingLast}};
};

TEST_F(ProcessEvents, ADeferredCallComesBackAtItsTime) {
    command(processor, Command::Schedule, Origin + 10);
    ASSERT_EQ(processor.pendingEvents().size(), 1u);
    const ProcessEvent& sent = processor.pendingEvents()[0];
    EXPECT_EQ(sent.type, ProcessEventType::DeferredCall);
    EXPECT_EQ(sent.a, 0);
    EXPECT_EQ(sent.b, 0);
    EXPECT_NE(sent.target, 0);
    EXPECT_EQ(sent.reserved, 0u);
    processor.log().clear();

    processor.process(8);
    EXPECT_EQ(reports(), std::vector<std::string>{"process @0"});
    processor.process(8);
    EXPECT_EQ(reports(), (std::vector<std::string>{"deferred @10", "process @8"}));
    EXPECT_TRUE(processor.pendingEvents().empty());
}

TEST_F(ProcessEvents, ADataEventCarriesTheLow16BitsOfB) {
    post(3, ProcessEventType::Data, 42, 0x00010005);
    post(4, ProcessEventType::Data, -7, 0x0002FFFF);
    processor.log().clear();
    processor.process(8);
    EXPECT_EQ(reports(), (std::vector<std::string>{"data 42,5 @3", "state 0=0", "state 1=0",
                                                   "state 2=0", "data -7,-1 @4", "state 0=0",
                                                   "state 1=0", "state 2=0", "process @0"}));
}

TEST_F(ProcessEvents, APinUpdateOfStateOneSettlesAndStateTwoStays) {
    processor.sendEvent(ProcessEvent{Origin, ProcessEventType::PinUpdate, 1, 0, 0, 0});
    processor.sendEvent(ProcessEvent{Origin, ProcessEventType::PinUpdate, 2, 0, 2, 0});
    processor.sendEvent(ProcessEvent{Origin, ProcessEventType::Data, 0, 0, 0, 0});
    EXPECT_EQ(reports(), (std::vector<std::string>{"pin 0 state 1", "pin 2 state 2", "data 0,0 @0",
                                                   "state 0=0", "state 1=0", "state 2=2"}));
}

TEST_F(ProcessEvents, EventsForNoPinAndOfOtherTypesAreIgnored) {
    for (intptr_t target : {intptr_t{3}, intptr_t{-1}, intptr_t{0x7FFFFFFF}}) {
        processor.sendEvent(ProcessEvent{Origin, ProcessEventType::PinUpdate, 1, 0, target, 0});
    }
    for (int32_t type : {1, 3, 20, 22, -1}) {
        processor.sendEvent(ProcessEvent{Origin, type, 1, 1, 0, 0});
    }
    processor.sendEvent(ProcessEvent{Origin, ProcessEventType::DeferredCall, 0, 0, 0, 0});
    EXPECT_TRUE(reports().empty());
}

TEST(UnboundPin, AnEventForItIsIgnored) {
    host::SplitProcessor other(splitProbe(), {.moduleIndex = Layout::RepeatingEditorOnlyLast});
    const host::ReportedPinCount reportedCount(other, 3);
    other.open();
    other.sendEvent(ProcessEvent{0, ProcessEventType::PinUpdate, 1, 0, 1, 0});
    EXPECT_TRUE(other.log().withOpcode(PinUpdate).empty());
    other.sendEvent(ProcessEvent{0, ProcessEventType::PinUpdate, 1, 0, 0, 0});
    EXPECT_EQ(other.log().withOpcode(PinUpdate).size(), 1u);
}

TEST_F(ProcessEvents, TheHostHandsEventsBackInTimeOrder) {
    post(6, ProcessEventType::Data, 1, 0);
    post(2, ProcessEventType::Data, 2, 0);
    post(6, ProcessEventType::Data, 3, 0);
    command(processor, Command::Schedule, Origin - 4);  // overdue: at once
    post(9, ProcessEventType::Data, 4, 0);
    processor.log().clear();
    processor.process(8);
    std::vector<std::string> order;
    for (const std::string& line : reports()) {
        if (!line.starts_with("state")) {
            order.push_back(line);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"deferred @0", "data 2,0 @2", "data 1,0 @6",
                                               "data 3,0 @6", "process @0"}));
    EXPECT_EQ(processor.pendingEvents().size(), 1u);
}

TEST(ProcessWithoutCallback, OpensBindsTakesEventsAndCloses) {
    host::SplitProcessor processor(splitProbe(), {.withCallback = false});
    processor.open();
    const ObjectFunction empty = processor.record()->process;
    command(processor, Command::BindA);
    EXPECT_NE(processor.record()->process, empty);  // bound, though nobody was told
    EXPECT_EQ(processor.bindingInfo().binding->code, processor.record()->process);
    processor.sendEvent(ProcessEvent{0, ProcessEventType::PinUpdate, 1, 0, 0, 0});
    processor.process(16);
    EXPECT_EQ(processor.processChanges(), 0);
    EXPECT_TRUE(processor.log().calls().empty());
    EXPECT_EQ(processor.dispatch(ProcessOpcode::Close), 1);
}

}  // namespace
}  // namespace kx::test
