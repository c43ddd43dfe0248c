#include <csignal>
#include <iterator>

#include "tools/kxhost/interrupt_requests.h"

namespace kx::tool {
namespace {

constexpr int Caught[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t requested = 0;
struct sigaction before[std::size(Caught)];

extern "C" void noteRequest(int signal) {
    if (requested == 0) {
        requested = signal;
    }
}

}  // namespace

InterruptRequests::InterruptRequests() {
    requested = 0;
    struct sigaction action = {};
    action.sa_handler = &noteRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(Caught); ++i) {
        // A signal the process ignores (a job started in the background) stays ignored.
        sigaction(Caught[i], nullptr, &before[i]);
        if (before[i].sa_handler != SIG_IGN) {
            sigaction(Caught[i], &action, nullptr);
        }
    }
}

InterruptRequests::~InterruptRequests() {
    for (std::size_t i = 0; i < std::size(Caught); ++i) {
        sigaction(Caught[i], &before[i], nullptr);
    }
}

int InterruptRequests::signal() noexcept { return requested; }

}  // namespace kx::tool
