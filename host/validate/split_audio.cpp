#include "host/validate/split_audio.h"

#include "host/validate/test_case.h"

namespace kx::host::validate {

SplitAudio::SplitAudio(Session& session, SplitProcessor& processor)
    : session_(session),
      processor_(processor),
      signals_(processor, session.random()()),
      check_(processor) {
    if (session.chance(0.25)) {
        signals_.setMix(AllSignals);
    }
    for (const PinDescriptor& pin : processor.positionPins()) {
        pinNames_.emplace_back(pin.name != nullptr && validText(pin.name) ? pin.name : "");
    }
}

void SplitAudio::judge(const std::string& where) {
    // Nothing is checked of a block the object was not called for.
    if (processor_.closed() || !processor_.opened() || processor_.record()->process == nullptr) {
        return;
    }
    const BlockCheck check =
        signals_.gaveSubnormals() ? check_.last().withoutSubnormals() : check_.last();
    session_.checkBlock(check, where + " with block size " + std::to_string(processor_.blockSize()),
                        pinNames_);
}

}  // namespace kx::host::validate
