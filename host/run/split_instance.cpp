#include "host/run/split_instance.h"

namespace kx::host {

SplitInstance::SplitInstance(const SplitPlugin& plugin, int32_t moduleIndex)
    : properties_(plugin.properties(moduleIndex)),
      processor_(plugin, SplitObjectOptions{moduleIndex, 0, true}),
      pins_(processor_.describePins()),
      editor_(plugin, pins_, SplitObjectOptions{moduleIndex, 0, true}) {}

void SplitInstance::open(bool restoreFromPins) {
    processor_.open();
    editor_.open(restoreFromPins);
}

}  // namespace kx::host
