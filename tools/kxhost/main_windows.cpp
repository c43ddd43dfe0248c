// kxhost.exe: the reference host on the command line, for Windows. The command runs in this
// process; a plug-in that crashes it is reported here in one line, named by the exception's
// code and the entry it was in, and the files of a render it took down are put in place, as
// whole as they were when it crashed.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/isolate/exception_name.h"
#include "host/run/host_error.h"
#include "host/run/plugin_calls.h"
#include "host/validate/child_run.h"
#include "tools/kxhost/commands.h"
#include "tools/kxhost/descriptor_output.h"
#include "tools/kxhost/output_ledger.h"

namespace {

// The last word on an exception nobody handled: one line, the render's files in place, and
// the status the Linux tool gives a crashed command.
LONG WINAPI reportCrash(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    char what[64];
    const char* name = kx::host::exceptionName(code);
    static_cast<void>(name != nullptr ? std::snprintf(what, sizeof what, "%s", name)
                                      : std::snprintf(what, sizeof what, "exception 0x%08lx",
                                                      static_cast<unsigned long>(code)));
    std::string line;
    try {
        const kx::host::PluginCallSite& site = kx::host::pluginCallSite();
        line = site.depth.load() > 0
                   ? std::string(site.file) + " crashed (" + what + ") " +
                         kx::host::describeCallSite(site)
                   : std::string("the host crashed (") + what + ") outside the plug-in's entries";
        if (const std::optional<std::string> held = kx::tool::outputLedger().finishAfterChild()) {
            line += "; " + *held;
        }
    } catch (...) {
        line = std::string("crashed (") + what + ")";
    }
    line = "kxhost: " + line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
    TerminateProcess(GetCurrentProcess(), 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char** argv) {
    // validate's tests each run in a child: this program, started again for one test.
    if (argc == 3 && std::string(argv[1]) == kx::host::validate::ChildWord) {
        return kx::host::validate::childMain(argv[2]);
    }
    std::ios::sync_with_stdio(false);
    // Bytes in and out as they are: a WAV on standard output, no CR added before LF.
    static_cast<void>(_setmode(_fileno(stdin), _O_BINARY));
    static_cast<void>(_setmode(_fileno(stdout), _O_BINARY));
    // A crash is reported by reportCrash, not by a dialog box that waits for a click.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(&reportCrash);
    const std::vector<std::string> words(argv + 1, argv + argc);
    const bool terminal = _isatty(_fileno(stdin)) != 0;
    kx::tool::DescriptorOutput standardOutput(_fileno(stdout));
    std::ostream out(&standardOutput);
    const int status = kx::tool::runKxhost(words, std::cin, out, std::cerr, terminal);
    out.flush();
    return status;
}
