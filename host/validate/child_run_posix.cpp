#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>

#include "host/probe/guarded_records.h"
#include "host/run/host_error.h"
#include "host/run/plugin_calls.h"
#include "host/validate/child_run.h"

namespace kx::host::validate {
namespace {

struct SharedTally {
    ChildTally* tally;
    ~SharedTally() { munmap(tally, sizeof(ChildTally)); }
};

constexpr std::chrono::milliseconds PollInterval{5};

ChildTally* faultingChild = nullptr;

// Notes what a fault on one of the host's guarded records did, then lets the fault end the
// child by its signal as any other does.
void noteFault(int signal, siginfo_t* info, void* /*context*/) {
    const char* what = GuardedRecords::faultAt(info->si_addr);
    if (what != nullptr && faultingChild != nullptr) {
        char* note = faultingChild->crashNote;
        std::size_t length = 0;
        for (; what[length] != '\0' && length + 1 < CallTextSize; ++length) {
            note[length] = what[length];
        }
        note[length] = '\0';
    }
    // Default from now on; raised again so that a signal sent rather than caused by a fault
    // (which the return would cause again) ends the child too, once the handler returns.
    static_cast<void>(std::signal(signal, SIG_DFL));
    static_cast<void>(raise(signal));
}

}  // namespace

std::string crashName(int64_t status) {
    const char* name = sigabbrev_np(static_cast<int>(status));
    return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(status);
}

// A forked child inherits `body` itself: the task that describes it is for Windows.
ChildOutcome runInChild(const std::function<void(ChildTally&)>& body,
                        std::chrono::milliseconds noProgress,
                        std::chrono::steady_clock::time_point deadline, const ChildTask& /*task*/) {
    void* memory = mmap(nullptr, sizeof(ChildTally), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        throw HostError("cannot map memory to share with a test's child");
    }
    const SharedTally shared{new (memory) ChildTally{}};
    shared.tally->currentEntry = -1;
    static_cast<void>(
        std::fflush(nullptr));  // what this process buffered is not the child's to write
    const pid_t child = fork();
    if (child < 0) {
        throw HostError("cannot start a test's child");
    }
    if (child == 0) {
        // A fault in the plug-in ends the child by its signal, even where a sanitizer would
        // catch it and exit: the validator reports the signal and the entry.
        for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
            static_cast<void>(std::signal(signal, SIG_DFL));
        }
        // The test marks its plug-in calls where only it reads them: the tally reports how
        // the test ended, and a site shared with a process above (kxhost's own, say) would
        // tell that process its plug-in died in an entry long after the test is over.
        static PluginCallSite testSite;
        usePluginCallSite(&testSite);
        faultingChild = shared.tally;
        struct sigaction onFault = {};
        onFault.sa_sigaction = noteFault;
        onFault.sa_flags = SA_SIGINFO;
        for (const int signal : {SIGSEGV, SIGBUS}) {
            static_cast<void>(sigaction(signal, &onFault, nullptr));
        }
        try {
            body(*shared.tally);
        } catch (const std::exception& error) {
            static_cast<void>(std::snprintf(shared.tally->failure, FailureSize,
                                            "the host failed: %s", error.what()));
            ++shared.tally->failures;
        }
        static_cast<void>(std::fflush(nullptr));
        _exit(0);
    }
    ChildOutcome outcome;
    int64_t lastProgress = -1;
    auto lastChange = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            if (WIFSIGNALED(status)) {
                outcome.end = ChildOutcome::End::Crashed;
                outcome.status = WTERMSIG(status);
            } else {
                outcome.status = WEXITSTATUS(status);
            }
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (shared.tally->progress != lastProgress) {
            lastProgress = shared.tally->progress;
            lastChange = now;
        }
        const bool hung = now - lastChange > noProgress;
        if (hung || now >= deadline) {
            static_cast<void>(kill(child, SIGKILL));
            static_cast<void>(waitpid(child, &status, 0));
            outcome.end = hung ? ChildOutcome::End::Hung : ChildOutcome::End::OutOfTime;
            break;
        }
        std::this_thread::sleep_for(PollInterval);
    }
    outcome.tally = *shared.tally;
    return outcome;
}

}  // namespace kx::host::validate
