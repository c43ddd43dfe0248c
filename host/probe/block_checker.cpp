#include "host/probe/block_checker.h"

#include <algorithm>
#include <bit>

namespace kx::host {

void BlockChecker::beforeBlock(AudioBlock& block) {
    const std::size_t needed = static_cast<std::size_t>(block.start) +
                               static_cast<std::size_t>(block.count) +
                               static_cast<std::size_t>(GuardSamples);
    for (std::size_t index = 0; index < block.pins.size(); ++index) {
        const PinDescriptor& pin = block.pins[index];
        if (!holdsSamples(pin)) {
            continue;
        }
        std::vector<float>& buffer = block.buffers[index];
        if (buffer.size() < needed) {
            buffer.resize(needed);  // an input's new room is silent, as the rest of it
        }
        if (pin.direction == PinDirection::Output) {
            std::fill(buffer.begin(), buffer.end(), std::bit_cast<float>(MarkedNan));
        }
    }
}

void BlockChecker::afterBlock(const AudioBlock& block) noexcept {
    last_ = BlockCheck{};
    for (std::size_t index = 0; index < block.pins.size(); ++index) {
        if (block.pins[index].direction == PinDirection::Output && !block.buffers[index].empty()) {
            checkOutput(block.buffers[index], block.start, block.count, last_);
        }
    }
}

}  // namespace kx::host
