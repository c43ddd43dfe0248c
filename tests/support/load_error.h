#pragma once

#include <functional>
#include <string>

#include "host/run/host_error.h"

namespace kx::test {

// What the HostError that `action` threw said; empty when it threw none.
inline std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const host::HostError& error) {
        return error.what();
    }
    return "";
}

// What loading the library at `path` as a `Plugin` (a host plug-in type) reports; empty
// when it loads.
template <class Plugin>
std::string loadError(const std::string& path) {
    return errorOf([&] { Plugin plugin(path); });
}

}  // namespace kx::test
