#pragma once

#include <string>

#include "host/run/host_error.h"

namespace kx::test {

// What loading the library at `path` as a `Plugin` (a host plug-in type) reports; empty
// when it loads.
template <class Plugin>
std::string loadError(const std::string& path) {
    try {
        Plugin plugin(path);
    } catch (const host::HostError& error) {
        return error.what();
    }
    return "";
}

}  // namespace kx::test
