#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "host/isolate/child_process_windows.h"
#include "host/isolate/isolated_run.h"
#include "host/run/host_error.h"
#include "host/run/plugin_calls.h"

// The child is this program started again with the same command line: it reaches the same
// first isolated run, and does that one in the parent's place with the shared call site.
namespace kx::host {
namespace {

struct IsolatedSection {
    PluginCallSite site;
    // The site's entry phrases are constants of the program: they point into the child's
    // image, which the system may have put elsewhere than the parent's.
    uintptr_t childImage;
};

bool childDone = false;  // the first isolated run of a child is the parent's; the rest run here

uintptr_t ownImage() noexcept { return reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr)); }

IsolatedSection* childSection() noexcept {
    return static_cast<IsolatedSection*>(sectionFromParent(sizeof(IsolatedSection)));
}

// A fault nobody handled ends the child at once, with its code as the exit status that the
// parent reports.
LONG WINAPI endOnFault(EXCEPTION_POINTERS* exception) {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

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
    TerminateProcess(GetCurrentProcess(), 3);
    std::abort();
}

[[noreturn]] void runAsChild(IsolatedSection& section, const std::function<int()>& body) {
    childDone = true;
    section.childImage = ownImage();
    usePluginCallSite(&section.site);
    SetUnhandledExceptionFilter(&endOnFault);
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
    ExitProcess(static_cast<UINT>(status));
}

}  // namespace

int runIsolated(const std::function<int()>& body) {
    if (IsolatedSection* section = childSection()) {
        if (!childDone) {
            runAsChild(*section, body);
        }
        return body();
    }
    SharedSection shared(sizeof(IsolatedSection));
    auto& section = *new (shared.memory()) IsolatedSection{};
    static_cast<void>(std::fflush(nullptr));
    std::cout.flush();
    std::cerr.flush();
    const ChildEnd end = runChildOfMyself(shared);

    PluginCallSite site;
    site.depth.store(section.site.depth.load());
    site.entry =
        section.site.entry == nullptr
            ? nullptr
            : reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(section.site.entry) -
                                            section.childImage + ownImage());
    site.opcode = section.site.opcode;
    site.sample = section.site.sample;
    std::copy(std::begin(section.site.file), std::end(section.site.file), site.file);
    std::copy(std::begin(section.site.thrown), std::end(section.site.thrown), site.thrown);
    section.~IsolatedSection();

    const bool inPlugin = site.depth.load() > 0;
    const std::string file = site.file;
    if (inPlugin && site.thrown[0] != '\0') {
        throw HostError(file + " threw an exception (" + site.thrown + ") " +
                        describeCallSite(site));
    }
    if (end.kind == ChildEnd::Kind::Faulted) {
        const std::string what = exceptionText(end.code);
        if (inPlugin) {
            throw HostError(file + " crashed (" + what + ") " + describeCallSite(site));
        }
        throw HostError("the host crashed (" + what + ") outside the plug-in's entries");
    }
    if (inPlugin) {
        throw HostError(file + " ended the process (exit status " + std::to_string(end.code) +
                        ") " + describeCallSite(site));
    }
    return static_cast<int>(end.code);
}

}  // namespace kx::host
