#pragma once

#include <cstdint>
#include <vector>

#include "host/run/call_log.h"
#include "host/run/split_host.h"
#include "tests/support/split_probe_protocol.h"

namespace kx::test {

// The split libraries, each loaded once per test program through the reference host.
inline const host::SplitPlugin& splitProbe() {
    static const host::SplitPlugin plugin(KX_SPLIT_PROBE_MODULE_PATH);
    return plugin;
}

inline const host::SplitPlugin& panelSwitch() {
    static const host::SplitPlugin plugin(KX_PANEL_SWITCH_PATH);
    return plugin;
}

// The opcodes of a log, in order.
inline std::vector<int32_t> opcodesOf(const host::CallLog& log) {
    std::vector<int32_t> opcodes;
    for (const host::HostCall& call : log.calls()) {
        opcodes.push_back(call.opcode);
    }
    return opcodes;
}

// Sends a command to a processing probe (opcode 12 with the command tag).
inline void command(host::SplitProcessor& processor, int32_t which, intptr_t argument = 0) {
    processor.dispatch(12, which, splitprobe::CommandTag, argument);
}

// Runs one operation on an editor probe (opcode 2 with the command tag); the results come
// back in the record.
inline splitprobe::EditorCommand run(host::SplitEditor& editor, splitprobe::EditorCommand command) {
    editor.dispatch(2, splitprobe::EditorCommandTag, 0, reinterpret_cast<intptr_t>(&command));
    return command;
}

}  // namespace kx::test
