#include "host/validate/foreign_records.h"

#include <cstdint>

#include "host/run/host_probe.h"
#include "host/run/probe_list.h"
#include "host/run/stray_calls.h"
#include "host/validate/single_part_rig.h"

namespace kx::host::validate {
namespace {

// Counts the service calls that name an instance's record while the host is not calling it.
class IdleCalls final : public HostProbe {
public:
    template <Probed Object>
    explicit IdleCalls(Object& object) : HostProbe(object.probes()) {}

    void answered(HostCall& call) noexcept override {
        if (idle) {
            ++calls;
            lastOpcode = call.opcode;
        }
    }

    bool idle = false;
    int64_t calls = 0;
    int32_t lastOpcode = 0;
};

}  // namespace

void failOnStrayCalls(Session& session, const std::string& during) {
    if (StrayCalls::seen() > 0) {
        session.fail("service " + std::to_string(StrayCalls::lastOpcode()) +
                     " named a record the host never handed out (" +
                     std::to_string(StrayCalls::seen()) + " such calls, " + during +
                     "); the host answered 0");
        StrayCalls::reset();
    }
}

void singlePartForeignRecords(Session& session, const std::string& path) {
    SinglePartRig first(session, path);
    SinglePartRig second(session, path);
    first.make();
    second.make();
    IdleCalls firstCalls(first.instance());
    IdleCalls secondCalls(second.instance());
    StrayCalls::reset();
    struct Driven {
        SinglePartRig& rig;
        IdleCalls& own;
        IdleCalls& other;
        const char* name;
    };
    const Driven turns[] = {{first, firstCalls, secondCalls, "the first instance"},
                            {second, secondCalls, firstCalls, "the second instance"}};
    const auto judge = [&session](const Driven& turn, const std::string& doing) {
        failOnStrayCalls(session, "while the host called " + std::string(turn.name) + ": " + doing);
        if (turn.other.calls > 0) {
            session.fail("service " + std::to_string(turn.other.lastOpcode) + " named " +
                         "another instance's record while the host called " + turn.name + ": " +
                         doing + " (" + std::to_string(turn.other.calls) + " such calls)");
            turn.other.calls = 0;
        }
    };
    for (const Driven& turn : turns) {
        turn.own.idle = false;
        turn.other.idle = true;
        turn.rig.open();
        turn.rig.sendDefaults();
        turn.rig.instance().transport().start();
        judge(turn, "open");
    }
    for (int round = 0; round < 10 * session.strictness() && !session.failed(); ++round) {
        const Driven& turn = turns[round % 2];
        turn.own.idle = false;
        turn.other.idle = true;
        if (!turn.rig.inputs().empty()) {
            const int32_t pin = turn.rig.inputs().front();
            turn.rig.sendEvent(ModuleEvent{turn.rig.instance().sampleClock() + 3, 0, 1,
                                           turn.rig.ordinaryValue(pin), pin, nullptr});
        }
        turn.rig.process(0, static_cast<int32_t>(session.uniform(1, 256)));
        judge(turn, "an event and a block");
    }
    firstCalls.idle = false;
    secondCalls.idle = false;
    first.close();
    second.close();
}

}  // namespace kx::host::validate
