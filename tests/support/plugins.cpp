#include "tests/support/plugins.h"

namespace kx::test {

const host::SinglePartPlugin& bpmClock() {
    static const host::SinglePartPlugin plugin(KX_BPM_CLOCK_PATH);
    return plugin;
}

const host::SinglePartPlugin& probeModule() {
    static const host::SinglePartPlugin plugin(KX_PROBE_MODULE_PATH);
    return plugin;
}

const host::SinglePartPlugin& pinlessModule() {
    static const host::SinglePartPlugin plugin(KX_PINLESS_MODULE_PATH);
    return plugin;
}

}  // namespace kx::test
