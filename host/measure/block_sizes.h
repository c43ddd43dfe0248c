#pragma once

#include <cstdint>
#include <random>

#include "host/measure/scripted_render.h"

namespace kx::host {

// The sizes of a script's blocks, drawn in order from its bounds with its seed; a fixed size
// when the bounds are equal. The same script always gives the same blocks.
class BlockSizes {
public:
    explicit BlockSizes(const RenderScript& script);

    // The next block's size before the render's end cuts it short.
    int32_t next();

private:
    int32_t min_;
    int32_t max_;
    std::mt19937 random_;
};

}  // namespace kx::host
