#include "host/validate/foreign_records.h"

#include <cstdint>

#include "host/run/host_probe.h"
#include "host/run/probe_list.h"
#include "host/run/unheld_calls.h"
#include "host/validate/single_part_rig.h"
#include "host/validate/split_pair.h"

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

// Fails when a service call named another instance's record while the host called `turn`.
void failOnOthersCalls(Session& session, IdleCalls& other, const std::string& turn,
                       const std::string& doing) {
    if (other.calls > 0) {
        session.fail("service " + std::to_string(other.lastOpcode) + " named " +
                     "another instance's record while the host called " + turn + ": " + doing +
                     " (" + std::to_string(other.calls) + " such calls)");
        other.calls = 0;
    }
}

}  // namespace

void failOnUnheldCalls(Session& session, const std::string& during) {
    if (UnheldCalls::seen() > 0) {
        session.fail("service " + std::to_string(UnheldCalls::lastOpcode()) +
                     " named a record the host never handed out (" +
                     std::to_string(UnheldCalls::seen()) + " such calls, " + during +
                     "); the host answered 0");
        UnheldCalls::reset();
    }
}

void singlePartForeignRecords(Session& session, const std::string& path) {
    SinglePartRig first(session, path);
    SinglePartRig second(session, path);
    first.make();
    second.make();
    IdleCalls firstCalls(first.instance());
    IdleCalls secondCalls(second.instance());
    UnheldCalls::reset();
    struct Driven {
        SinglePartRig& rig;
        IdleCalls& own;
        IdleCalls& other;
        const char* name;
    };
    const Driven turns[] = {{first, firstCalls, secondCalls, "the first instance"},
                            {second, secondCalls, firstCalls, "the second instance"}};
    const auto judge = [&session](const Driven& turn, const std::string& doing) {
        failOnUnheldCalls(session,
                          "while the host called " + std::string(turn.name) + ": " + doing);
        failOnOthersCalls(session, turn.other, turn.name, doing);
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

void splitForeignRecords(Session& session, const std::string& path) {
    const SplitPlugin plugin(path);
    // Each instance's two objects, watched together: a call of either naming the other
    // instance's objects is foreign.
    struct Watched {
        SplitPair pair;
        IdleCalls processor;
        IdleCalls editor;
        const char* name;
        Watched(Session& session, const SplitPlugin& plugin, const char* who)
            : pair(session, plugin),
              processor(pair.processor()),
              editor(pair.editor()),
              name(who) {}
        void idle(bool idle) noexcept {
            processor.idle = idle;
            editor.idle = idle;
        }
    };
    const auto judge = [&session](Watched& own, Watched& other, const std::string& doing) {
        failOnUnheldCalls(session, "while the host called " + std::string(own.name) + ": " + doing);
        failOnOthersCalls(session, other.processor, own.name, doing);
        failOnOthersCalls(session, other.editor, own.name, doing);
    };
    // Each instance is made and opened before the next is made, as a host adds modules one
    // by one; what an object does while it is made is the editor-while-closed group's.
    Watched first(session, plugin, "the first instance");
    UnheldCalls::reset();
    first.pair.open();
    failOnUnheldCalls(session, "while the host opened the first instance");
    first.idle(true);
    Watched second(session, plugin, "the second instance");
    UnheldCalls::reset();
    second.pair.open();
    judge(second, first, "open");
    const std::pair<Watched*, Watched*> turns[] = {{&first, &second}, {&second, &first}};
    for (int round = 0; round < 10 * session.strictness() && !session.failed(); ++round) {
        const auto& [own, other] = turns[round % 2];
        own->idle(false);
        other->idle(true);
        own->pair.process(static_cast<int32_t>(session.uniform(1, 256)));
        judge(*own, *other, "a block");
    }
    first.idle(false);
    second.idle(false);
    first.pair.close();
    second.pair.close();
}

}  // namespace kx::host::validate
