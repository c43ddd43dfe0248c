// The dispatcher fuzz group: random calls of every opcode, odd ones too, with odd arguments.
#include <limits>

#include "common/module_properties.h"
#include "host/probe/guarded_page.h"
#include "host/validate/groups/registry.h"
#include "host/validate/single_part_rig.h"
#include "host/validate/split_rig.h"
#include "host/validate/test_case.h"
#include "single_part/interface_codes.h"
#include "split/interface_codes.h"

namespace kx::host::validate {
namespace {

constexpr int32_t Least = std::numeric_limits<int32_t>::min();
constexpr int32_t Most = std::numeric_limits<int32_t>::max();
constexpr unsigned char Marker = 0xA5;

namespace singlePart {

// A record for a fuzzed dispatcher call: null, or guarded and of the size the opcode's
// interface gives.
intptr_t fuzzPointer(Session& session, SinglePartRig& rig, GuardedPage& page, int32_t opcode) {
    const auto pinCount = static_cast<int32_t>(rig.pins().size());
    if (session.chance(0.2)) {
        session.bad(BadInput::NullPointer);
        return 0;
    }
    switch (opcode) {
    case ModuleOpcode::GetPinDescriptor:
        return reinterpret_cast<intptr_t>(page.room(sizeof(PinDescriptor), Marker));
    case ModuleOpcode::GetModuleProperties:
        return reinterpret_cast<intptr_t>(page.room(sizeof(ModuleProperties), Marker));
    case ModuleOpcode::Event: {
        const int32_t type = session.chance(0.8) ? static_cast<int32_t>(session.uniform(0, 3))
                                                 : session.fuzzInteger();
        const int32_t target = session.chance(0.7)
                                   ? static_cast<int32_t>(session.uniform(0, pinCount))
                                   : session.fuzzInteger();
        // A float pin takes floats: its special values are the special-value group's.
        const int32_t value =
            rig.isFloatInput(target) ? rig.ordinaryValue(target) : session.fuzzInteger();
        const ModuleEvent event{static_cast<uint32_t>(session.fuzzInteger()),
                                type,
                                session.fuzzInteger(),
                                value,
                                target,
                                nullptr};
        return reinterpret_cast<intptr_t>(page.place(&event, HostEventSize));
    }
    default:
        return reinterpret_cast<intptr_t>(page.room(32, Marker));
    }
}

void dispatcherFuzz(Session& session, const std::string& path) {
    SinglePartRig rig(session, path);
    GuardedPage page;
    rig.make();
    const int calls = 2000 + 500 * session.strictness();
    static constexpr int32_t OddOpcodes[] = {-1, 11, 14, 255, Least, Most};
    for (int step = 0; step < calls && !session.failed(); ++step) {
        if (rig.closed()) {
            rig.make();
        }
        if (session.chance(0.25)) {
            const int32_t count = session.chance(0.5)
                                      ? static_cast<int32_t>(session.uniform(0, 64))
                                      : static_cast<int32_t>(session.uniform(0, 2048));
            rig.process(static_cast<int32_t>(session.uniform(0, 16)), count);
            continue;
        }
        int32_t opcode = 0;
        if (session.chance(0.1)) {
            opcode = OddOpcodes[session.uniform(0, 5)];
            session.bad(BadInput::Opcode);
        } else {
            opcode = static_cast<int32_t>(session.uniform(0, 10));
            if (opcode == ModuleOpcode::Close && session.chance(0.9)) {
                opcode = ModuleOpcode::QueueEmpty;
            }
        }
        const int32_t a = session.fuzzInteger();
        const int32_t b = session.fuzzInteger();
        const float f = session.fuzzFloat();
        const intptr_t p = fuzzPointer(session, rig, page, opcode);
        if (opcode == ModuleOpcode::Close) {
            rig.close();
        } else {
            const int32_t result = rig.dispatch(opcode, a, b, p, f);
            if (opcode == ModuleOpcode::Dispatch4 || opcode == ModuleOpcode::Dispatch5 ||
                opcode == ModuleOpcode::QueueEmpty) {
                checkTruthValue(session, "dispatch(" + std::to_string(opcode) + ")", result);
            }
        }
    }
    if (!rig.closed()) {
        rig.close();
    }
}

}  // namespace singlePart

namespace split {

void dispatcherFuzz(Session& session, const std::string& path) {
    SplitRig rig(session, path);
    GuardedPage page;
    rig.make();
    static constexpr int32_t OddOpcodes[] = {-1, 14, 255, Least, Most};
    const int calls = 2000 + 500 * session.strictness();
    for (int step = 0; step < calls && !session.failed(); ++step) {
        int32_t opcode = static_cast<int32_t>(session.uniform(0, 13));
        if (session.chance(0.1)) {
            opcode = OddOpcodes[session.uniform(0, 4)];
            session.bad(BadInput::Opcode);
        }
        if (opcode == 1) {
            opcode = 10;  // close is the lifecycle's
        }
        const int32_t a = session.fuzzInteger();
        int32_t b = session.fuzzInteger();
        if (opcode == ProcessOpcode::SetBlockSize && b > SplitProcessor::MaxBufferSamples) {
            // The object rightly fills as many samples as it is told: no host sends a block
            // larger than the buffers it hands out.
            b = static_cast<int32_t>(session.uniform(1, SplitProcessor::MaxBufferSamples));
        }
        const float f = session.fuzzFloat();
        intptr_t p = 0;
        if (session.chance(0.8)) {
            p = reinterpret_cast<intptr_t>(page.room(sizeof(PinDescriptor), Marker));
        } else {
            session.bad(BadInput::NullPointer);
        }
        if (session.chance(0.5)) {
            rig.processingDispatch(opcode, a, b, p, f);
        } else {
            const int32_t result = rig.editorDispatch(opcode, a, b, p, f);
            if (opcode == EditorOpcode::Dispatch10) {
                checkTruthValue(session, "editor dispatch(10)", result);
            }
        }
        if (session.chance(0.1)) {
            rig.process(static_cast<int32_t>(session.uniform(0, 1024)));
        }
    }
    rig.close();
}

}  // namespace split

}  // namespace

Group dispatcherFuzzGroup() {
    return {"dispatcher fuzz",
            "random dispatcher calls of every opcode and odd ones, with odd integers, floats and "
            "null or guarded records, process calls between them; truth values answer 0 or 1",
            "the rounds (one per step) and the calls in each (2000 + 500 per step)",
            [](const PluginUnderTest& plugin, const ValidationOptions& options) {
                std::vector<GroupTest> tests;
                tests.reserve(static_cast<std::size_t>(options.strictness));
                for (int round = 0; round < options.strictness; ++round) {
                    tests.push_back(
                        {"seed round " + std::to_string(round + 1), round,
                         byInterface(plugin, singlePart::dispatcherFuzz, split::dispatcherFuzz)});
                }
                return tests;
            }};
}

}  // namespace kx::host::validate
