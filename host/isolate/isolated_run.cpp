#include "host/isolate/isolated_run.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>

#include "host/run/host_error.h"
#include "host/run/plugin_calls.h"

namespace kx::host {
namespace {

std::string signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "segmentation fault";
    case SIGABRT:
        return "aborted";
    case SIGBUS:
        return "bus error";
    case SIGFPE:
        return "arithmetic fault";
    case SIGILL:
        return "illegal instruction";
    case SIGTRAP:
        return "trap";
    case SIGKILL:
        return "killed";
    default:
        return "signal " + std::to_string(signal);
    }
}

// The shared page on which the child marks its plug-in calls.
class SharedSite {
public:
    SharedSite() {
        void* memory = mmap(nullptr, sizeof(PluginCallSite), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            throw HostError(std::string("cannot share memory with a child process: ") +
                            std::generic_category().message(errno));
        }
        site_ = new (memory) PluginCallSite();
    }
    SharedSite(const SharedSite&) = delete;
    SharedSite& operator=(const SharedSite&) = delete;
    ~SharedSite() {
        site_->~PluginCallSite();
        munmap(site_, sizeof(PluginCallSite));
    }

    PluginCallSite& site() noexcept { return *site_; }

private:
    PluginCallSite* site_ = nullptr;
};

// An exception that the runtime cannot hand back to the host ends the child quietly; the
// site keeps its text for the parent's report.
[[noreturn]] void endOnEscapedException() noexcept {
    keepEscapedException(pluginCallSite());
    std::abort();
}

[[noreturn]] void runChild(const std::function<int()>& body) {
    std::set_terminate(&endOnEscapedException);
    int status = 1;
    try {
        status = body();
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
    }
    std::cout.flush();
    std::cerr.flush();
    static_cast<void>(std::fflush(nullptr));
    _exit(status);
}

// The signals that ask a command to stop: the parent hands them on to the child, which
// decides how to stop, and ends as the child did.
constexpr int Forwarded[] = {SIGINT, SIGTERM, SIGHUP};

volatile pid_t forwardTarget = 0;
volatile std::sig_atomic_t forwardedSignal = 0;

extern "C" void forwardSignal(int signal) {
    forwardedSignal = signal;
    if (forwardTarget > 0) {
        kill(forwardTarget, signal);
    }
}

// Blocks the forwarded signals from before the fork until the parent's handlers stand, so
// that none is lost in between; both processes then take their own dispositions back.
class ForwardedSignals {
public:
    ForwardedSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : Forwarded) {
            sigaddset(&set, signal);
        }
        pthread_sigmask(SIG_BLOCK, &set, &blocked_);
    }
    ForwardedSignals(const ForwardedSignals&) = delete;
    ForwardedSignals& operator=(const ForwardedSignals&) = delete;
    ~ForwardedSignals() {
        if (forwarding_) {
            forwardTarget = 0;
            for (std::size_t i = 0; i < std::size(Forwarded); ++i) {
                sigaction(Forwarded[i], &before_[i], nullptr);
            }
        }
        pthread_sigmask(SIG_SETMASK, &blocked_, nullptr);
    }

    // In the child: the mask as it was.
    void release() noexcept { pthread_sigmask(SIG_SETMASK, &blocked_, nullptr); }

    // In the parent: each signal goes on to `child`.
    void forwardTo(pid_t child) noexcept {
        forwardedSignal = 0;
        forwardTarget = child;
        struct sigaction action = {};
        action.sa_handler = &forwardSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(Forwarded); ++i) {
            // A signal the caller ignores (a job started in the background) stays ignored.
            sigaction(Forwarded[i], nullptr, &before_[i]);
            if (before_[i].sa_handler != SIG_IGN) {
                sigaction(Forwarded[i], &action, nullptr);
            }
        }
        forwarding_ = true;
        release();
    }

private:
    sigset_t blocked_{};
    struct sigaction before_[std::size(Forwarded)] = {};
    bool forwarding_ = false;
};

bool isForwarded(int signal) noexcept {
    return std::find(std::begin(Forwarded), std::end(Forwarded), signal) != std::end(Forwarded);
}

}  // namespace

int runIsolated(const std::function<int()>& body) {
    SharedSite shared;
    static_cast<void>(std::fflush(nullptr));
    std::cout.flush();
    const pid_t parent = getpid();
    ForwardedSignals signals;
    const pid_t child = fork();
    if (child < 0) {
        throw HostError(std::string("cannot start a child process: ") +
                        std::generic_category().message(errno));
    }
    if (child == 0) {
        // The child never outlives the parent, even one killed outright.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(1);
        }
        signals.release();
        usePluginCallSite(&shared.site());
        runChild(body);
    }
    signals.forwardTo(child);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            throw HostError(std::string("lost the child process: ") +
                            std::generic_category().message(errno));
        }
    }
    forwardTarget = 0;  // its number may be another process's from now on
    // A child ended by a signal that asked it to stop stopped as it was asked: its status is
    // the shell's for that signal.
    if (WIFSIGNALED(status) && isForwarded(WTERMSIG(status)) &&
        (forwardedSignal == WTERMSIG(status) || shared.site().depth.load() == 0)) {
        return 128 + WTERMSIG(status);
    }
    const PluginCallSite& site = shared.site();
    const bool inPlugin = site.depth.load() > 0;
    if (WIFSIGNALED(status)) {
        const std::string what = signalName(WTERMSIG(status));
        if (inPlugin && site.thrown[0] != '\0') {
            throw HostError(std::string(site.file) + " threw an exception (" + site.thrown + ") " +
                            describeCallSite(site));
        }
        if (inPlugin) {
            throw HostError(std::string(site.file) + " crashed (" + what + ") " +
                            describeCallSite(site));
        }
        throw HostError("the host crashed (" + what + ") outside the plug-in's entries");
    }
    const int code = WEXITSTATUS(status);
    if (inPlugin) {
        throw HostError(std::string(site.file) + " ended the process (exit status " +
                        std::to_string(code) + ") " + describeCallSite(site));
    }
    return code;
}

std::string runIsolatedText(std::string (*job)(const std::string& argument),
                            const std::string& argument) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> scratch(std::tmpfile(), &std::fclose);
    if (!scratch) {
        throw HostError(std::string("cannot make a scratch file: ") +
                        std::generic_category().message(errno));
    }
    runIsolated([job, &argument, &scratch] {
        const std::string text = job(argument);
        static_cast<void>(std::fwrite(text.data(), 1, text.size(), scratch.get()));
        return std::fflush(scratch.get()) == 0 ? 0 : 1;
    });
    std::rewind(scratch.get());
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, scratch.get())) > 0;) {
        text.append(buffer, got);
    }
    return text;
}

}  // namespace kx::host
