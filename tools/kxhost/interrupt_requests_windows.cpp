#include <windows.h>

#include <csignal>

#include "tools/kxhost/interrupt_requests.h"

// Windows has no SIGHUP or SIGTERM for a console program: Ctrl-C, Ctrl-Break and a closed
// console come to a console control handler instead, which notes them as SIGINT (Ctrl-C) and
// SIGTERM (the others), so that the render stops as on Linux.
namespace kx::tool {
namespace {

volatile LONG requested = 0;

BOOL WINAPI noteRequest(DWORD event) {
    const LONG signal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    InterlockedCompareExchange(&requested, signal, 0);
    // A closed console ends the process when the handler returns: the render has until then.
    return TRUE;
}

}  // namespace

InterruptRequests::InterruptRequests() {
    requested = 0;
    SetConsoleCtrlHandler(&noteRequest, TRUE);
}

InterruptRequests::~InterruptRequests() { SetConsoleCtrlHandler(&noteRequest, FALSE); }

int InterruptRequests::signal() noexcept { return static_cast<int>(requested); }

}  // namespace kx::tool
