#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <iterator>
#include <new>
#include <string>

#include "host/isolate/child_process_windows.h"
#include "host/isolate/isolated_run.h"
#include "host/run/host_error.h"
#include "host/run/plugin_calls.h"

// The child is this program started again with the same command line: it reaches the same
// first isolated run, and does there what the parent asked for in the shared section (the
// body of that run, or a text job) with the parent's call site.
namespace kx::host {
namespace {

using TextJob = std::string (*)(const std::string& argument);

struct IsolatedSection {
    static constexpr std::size_t ArgumentBytes = 32 * 1024;
    static constexpr std::size_t TextBytes = 1024 * 1024;

    PluginCallSite site;
    // Where the child's image lies: the site's entry phrases and the text job are places in
    // it, and the system may have put it elsewhere than the parent's.
    uintptr_t childImage;
    // A text job: its function's place in the image (0 for the run's own body), its argument
    // and the text it gave.
    uintptr_t job;
    uint32_t argumentBytes;
    uint32_t textBytes;
    char argument[ArgumentBytes];
    char text[TextBytes];
};

bool childDone = false;  // the first isolated run of a child is the parent's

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
    keepEscapedException(pluginCallSite());
    TerminateProcess(GetCurrentProcess(), 3);
    std::abort();
}

int runTextJob(IsolatedSection& section) {
    const auto job = reinterpret_cast<TextJob>(section.job + ownImage());
    const std::string text = job(std::string(section.argument, section.argumentBytes));
    section.textBytes = static_cast<uint32_t>(std::min(text.size(), IsolatedSection::TextBytes));
    std::copy_n(text.data(), section.textBytes, section.text);
    return 0;
}

[[noreturn]] void runAsChild(IsolatedSection& section, const std::function<int()>& body) {
    childDone = true;
    section.childImage = ownImage();
    usePluginCallSite(&section.site);
    SetUnhandledExceptionFilter(&endOnFault);
    std::set_terminate(&endOnEscapedException);
    int status = 1;
    try {
        status = section.job != 0 ? runTextJob(section) : body();
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
    }
    std::cout.flush();
    std::cerr.flush();
    static_cast<void>(std::fflush(nullptr));
    ExitProcess(static_cast<UINT>(status));
}

// Runs the child that `section` asks for and returns its exit status; throws HostError as
// runIsolated does.
int runChild(const SharedSection& shared, IsolatedSection& section) {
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

// The section of a child about to start, made in memory the child shares.
class ChildSection {
public:
    ChildSection() : shared_(sizeof(IsolatedSection)) {
        section_ = new (shared_.memory()) IsolatedSection{};
    }
    ChildSection(const ChildSection&) = delete;
    ChildSection& operator=(const ChildSection&) = delete;
    ~ChildSection() { section_->~IsolatedSection(); }

    IsolatedSection& operator*() const noexcept { return *section_; }
    int run() { return runChild(shared_, *section_); }

private:
    SharedSection shared_;
    IsolatedSection* section_ = nullptr;
};

}  // namespace

int runIsolated(const std::function<int()>& body) {
    if (IsolatedSection* section = childSection()) {
        if (!childDone) {
            runAsChild(*section, body);
        }
        // A body cannot be handed to a child of this child: it runs here.
        return body();
    }
    ChildSection child;
    return child.run();
}

std::string runIsolatedText(TextJob job, const std::string& argument) {
    // A child's first isolated run is its parent's; after that, a text job goes to a child of
    // its own, which finds it in the section as the first run of its own.
    if (IsolatedSection* section = childSection(); section != nullptr && !childDone) {
        runAsChild(*section, [] { return 0; });
    }
    if (argument.size() > IsolatedSection::ArgumentBytes) {
        throw HostError("too long for a child process's job: " + argument.substr(0, 64) + "...");
    }
    ChildSection child;
    (*child).job = reinterpret_cast<uintptr_t>(job) - ownImage();
    (*child).argumentBytes = static_cast<uint32_t>(argument.size());
    std::copy(argument.begin(), argument.end(), (*child).argument);
    child.run();
    return std::string((*child).text, (*child).textBytes);
}

}  // namespace kx::host
