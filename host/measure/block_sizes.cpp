#include "host/measure/block_sizes.h"

namespace kx::host {

BlockSizes::BlockSizes(const RenderScript& script)
    : min_(script.minBlockSize), max_(script.maxBlockSize), random_(script.seed) {}

int32_t BlockSizes::next() {
    if (min_ == max_) {
        return min_;
    }
    const auto span = static_cast<uint32_t>(max_ - min_) + 1U;
    return min_ + static_cast<int32_t>(static_cast<uint32_t>(random_()) % span);
}

}  // namespace kx::host
