#pragma once

namespace kx::tool {

// While one lives, SIGINT, SIGTERM and SIGHUP no longer end the process: they are noted, so
// that a render stops at its next block boundary and leaves its files whole. The handlers
// before are restored when it goes.
class InterruptRequests {
public:
    InterruptRequests();
    InterruptRequests(const InterruptRequests&) = delete;
    InterruptRequests& operator=(const InterruptRequests&) = delete;
    ~InterruptRequests();

    // The first of the signals that came, 0 while none has.
    static int signal() noexcept;
};

// The exit status of a command ended by `signal`, as a shell reports it: 130 for SIGINT.
inline int interruptedStatus(int signal) noexcept { return 128 + signal; }

}  // namespace kx::tool
