#include "host/validate/split_rig.h"

#include "host/validate/test_case.h"
#include "split/interface_codes.h"

namespace kx::host::validate {

std::string callText(const char* side, int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) {
    return std::string(side) + "(" + std::to_string(opcode) + ", a " + std::to_string(a) + ", b " +
           std::to_string(b) + ", p " + (p == 0 ? "null" : "record") + ", f " + describeFloat(f) +
           ")";
}

void normalLife(Session& session, SplitRig& rig, int blocks) {
    rig.make();
    rig.processingDispatch(ProcessOpcode::SetSampleRate, 0, 0, 0, 48000.0f);
    rig.processingDispatch(ProcessOpcode::SetBlockSize, 0, 256, 0, 0.0f);
    rig.openProcessor();
    rig.openEditor(session.chance(0.5));
    for (int block = 0; block < blocks; ++block) {
        rig.process(256);
    }
    rig.close();
}

void sendSomeEvent(Session& session, SplitRig& rig) {
    const auto count = static_cast<int32_t>(rig.descriptors().size());
    int32_t target = static_cast<int32_t>(session.uniform(0, count));
    if (session.chance(0.2)) {
        target = session.fuzzInteger();
        session.bad(BadInput::PinIndex);
    }
    const int32_t type = session.chance(0.7) ? 0 : (session.chance(0.5) ? 2 : 99);
    rig.sendEvent(ProcessEvent{rig.processor().sampleClock(), type, session.fuzzInteger(),
                               session.fuzzInteger(), target, 0});
}

}  // namespace kx::host::validate
