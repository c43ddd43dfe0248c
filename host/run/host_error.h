#pragma once

#include <stdexcept>
#include <string>

namespace kx::host {

// Everything the reference host cannot do for its caller: a library that does not load, an
// entry that is missing, an instance that was not made. The message names the file.
class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace kx::host
