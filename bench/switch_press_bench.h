#pragma once

#include "bench/ratio_reporter.h"

namespace kx::bench {

// A switch press with 1 and with 1,000 instances of the switch made: what the host's lookup
// of the calling record costs as instances grow.
void registerPressWithInstances();
void printPressWithInstances(const RatioReporter& reporter);

}  // namespace kx::bench
