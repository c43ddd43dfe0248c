#include "host/isolate/isolated_run.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <sys/mman.h>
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
    PluginCallSite& site = pluginCallSite();
    try {
        if (std::exception_ptr escaped = std::current_exception()) {
            std::rethrow_exception(escaped);
        }
    } catch (const std::exception& error) {
        static_cast<void>(std::snprintf(site.thrown, sizeof site.thrown, "%s", error.what()));
    } catch (...) {
        static_cast<void>(std::snprintf(site.thrown, sizeof site.thrown, "%s", "?"));
    }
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

}  // namespace

int runIsolated(const std::function<int()>& body) {
    SharedSite shared;
    static_cast<void>(std::fflush(nullptr));
    std::cout.flush();
    const pid_t child = fork();
    if (child < 0) {
        throw HostError(std::string("cannot start a child process: ") +
                        std::generic_category().message(errno));
    }
    if (child == 0) {
        usePluginCallSite(&shared.site());
        runChild(body);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            throw HostError(std::string("lost the child process: ") +
                            std::generic_category().message(errno));
        }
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

}  // namespace kx::host
