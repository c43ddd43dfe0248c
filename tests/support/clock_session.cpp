#include "tests/support/clock_session.h"

#include <algorithm>

#include "tests/support/plugins.h"

namespace kx::test {

ClockSession::ClockSession(float sampleRate, int16_t divide, int32_t blockSize)
    : instance_(std::make_unique<host::SinglePartInstance>(bpmClock())), blockSize_(blockSize) {
    instance_->setSampleRate(sampleRate);
    instance_->setBlockSize(blockSize);
    instance_->open();
    setDivide(divide);
}

void ClockSession::setDivide(int16_t divide) { instance_->setPinNow(PulseDivide, divide); }

void ClockSession::block(int32_t count) {
    instance_->process(0, count);
    const auto pulseBlock = instance_->output(PulseOut);
    host::appendEdges(pulseBlock, processed(), pulseLevel_, edges);
    pulse.insert(pulse.end(), pulseBlock.begin(), pulseBlock.end());
    const auto tempoBlock = instance_->output(TempoOut);
    tempo.insert(tempo.end(), tempoBlock.begin(), tempoBlock.end());
    const auto runBlock = instance_->output(TransportRun);
    transportRun.insert(transportRun.end(), runBlock.begin(), runBlock.end());
}

void ClockSession::run(int64_t samples) {
    while (samples > 0) {
        const auto count = static_cast<int32_t>(std::min<int64_t>(samples, blockSize_));
        block(count);
        samples -= count;
    }
}

std::vector<host::PulseEdge> ClockSession::edgesFrom(int64_t fromSample) const {
    std::vector<host::PulseEdge> later;
    std::copy_if(edges.begin(), edges.end(), std::back_inserter(later),
                 [fromSample](const host::PulseEdge& edge) { return edge.sample >= fromSample; });
    return later;
}

}  // namespace kx::test
