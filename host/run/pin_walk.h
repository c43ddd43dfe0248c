#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/pin_descriptor.h"
#include "host/run/host_error.h"

namespace kx::host {

// The most pins the host asks a module for: a module that never answers false would
// otherwise keep the host asking, and its list growing, until memory runs out.
inline constexpr int32_t MostDescribedPins = 4096;

// The host's walk over a module's pins: `ask(index, descriptor)` one index at a time from 0
// until it answers false. Throws HostError "<who> describes more than 4096 pins" when the
// module is still answering true there.
template <class Ask>
std::vector<PinDescriptor> walkPins(const std::string& who, Ask&& ask) {
    std::vector<PinDescriptor> pins;
    for (int32_t index = 0;; ++index) {
        if (index == MostDescribedPins) {
            throw HostError(who + " describes more than " + std::to_string(MostDescribedPins) +
                            " pins");
        }
        PinDescriptor descriptor{};
        if (!ask(index, descriptor)) {
            return pins;
        }
        pins.push_back(descriptor);
    }
}

}  // namespace kx::host
