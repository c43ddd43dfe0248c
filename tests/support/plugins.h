#pragma once

#include "host/run/single_part_host.h"

namespace kx::test {

// The built libraries, each loaded once per test program through the reference host.
const host::SinglePartPlugin& bpmClock();
const host::SinglePartPlugin& probeModule();
const host::SinglePartPlugin& pinlessModule();

}  // namespace kx::test
