// kxhost.exe: the reference host on the command line, for Windows. As on Linux, the command
// runs in a child process (this program started again), so that a plug-in that crashes or
// ends the process is reported here in one line, named by the exception's code and the entry
// it was in, and the files of a render it took down are put in place here, as whole as the
// child left them.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "host/isolate/child_process_windows.h"
#include "host/validate/child_run.h"
#include "tools/kxhost/descriptor_output.h"
#include "tools/kxhost/isolated_command.h"
#include "tools/kxhost/windows_text.h"

namespace {

// A fault of this process itself, outside any child: one line, not a dialog box.
LONG WINAPI reportCrash(EXCEPTION_POINTERS* exception) {
    std::string line;
    try {
        line = "kxhost: the host crashed (" +
               kx::host::exceptionText(exception->ExceptionRecord->ExceptionCode) +
               ") outside the plug-in's entries\n";
    } catch (...) {
        line = "kxhost: the host crashed\n";
    }
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
    TerminateProcess(GetCurrentProcess(), 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

// The wide entry (-municode): the words as Windows keeps them, taken as UTF-8 here; the ANSI
// code page's argv has no letter for most of a file name's.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> words;
    for (int at = 1; at < argc; ++at) {
        words.push_back(kx::tool::narrowText(argv[at]));
    }
    // validate's tests each run in a child: this program, started again for one test.
    if (words.size() == 2 && words[0] == kx::host::validate::ChildWord) {
        return kx::host::validate::childMain(words[1].c_str());
    }
    std::ios::sync_with_stdio(false);
    // Bytes in and out as they are: a WAV on standard output, no CR added before LF, the
    // lines of standard error as on Linux.
    static_cast<void>(_setmode(_fileno(stdin), _O_BINARY));
    static_cast<void>(_setmode(_fileno(stdout), _O_BINARY));
    static_cast<void>(_setmode(_fileno(stderr), _O_BINARY));
    // A crash is reported by a line, not by a dialog box that waits for a click.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(&reportCrash);
    const bool terminal = _isatty(_fileno(stdin)) != 0;
    kx::tool::DescriptorOutput standardOutput(_fileno(stdout));
    std::ostream out(&standardOutput);
    return kx::tool::runCommandIsolated(words, out, terminal);
}
