#include "host/probe/block_checker.h"

#include <algorithm>
#include <bit>

namespace kx::host {

void BlockChecker::beforeBlock(AudioBlock& block) {
    const std::size_t needed = static_cast<std::size_t>(block.start) +
                               static_cast<std::size_t>(block.count) +
                               static_cast<std::size_t>(GuardSamples);
    inputsBefore_.resize(block.pins.size());
    for (std::size_t index = 0; index < block.pins.size(); ++index) {
        const PinDescriptor& pin = block.pins[index];
        std::vector<float>& buffer = block.buffers[index];
        inputsBefore_[index].clear();
        if (!holdsSamples(block, index)) {
            continue;
        }
        if (buffer.size() < needed) {
            buffer.resize(needed);  // an input's new room is silent, as the rest of it
        }
        if (pin.direction == PinDirection::Output) {
            std::fill(buffer.begin(), buffer.end(), std::bit_cast<float>(MarkedNan));
        } else {
            inputsBefore_[index].assign(buffer.begin(), buffer.end());
        }
    }
}

void BlockChecker::afterBlock(const AudioBlock& block) noexcept {
    last_ = BlockCheck{};
    for (std::size_t index = 0; index < block.pins.size(); ++index) {
        const std::vector<float>& buffer = block.buffers[index];
        if (buffer.empty()) {
            continue;
        }
        const auto pin = static_cast<int32_t>(index);
        if (block.pins[index].direction == PinDirection::Output) {
            checkOutput(buffer, block.start, block.count, last_, pin);
        } else if (index < inputsBefore_.size()) {
            checkInput(inputsBefore_[index], buffer, last_, pin);
        }
    }
}

}  // namespace kx::host
