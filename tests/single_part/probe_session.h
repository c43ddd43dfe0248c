#pragma once

#include <cstdint>
#include <vector>

#include "host/run/single_part_host.h"
#include "tests/support/plugins.h"
#include "tests/support/probe_protocol.h"

namespace kx::test {

// What the probe module reported, in order: the host calls with one of its own opcodes.
inline std::vector<host::HostCall> probeReports(const host::SinglePartInstance& instance,
                                                int32_t opcode = -1) {
    std::vector<host::HostCall> reports;
    for (const host::HostCall& call :
         const_cast<host::SinglePartInstance&>(instance).log().calls()) {
        if (call.opcode >= probe::Process && (opcode < 0 || call.opcode == opcode)) {
            reports.push_back(call);
        }
    }
    return reports;
}

}  // namespace kx::test
