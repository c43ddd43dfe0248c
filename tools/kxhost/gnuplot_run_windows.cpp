#include <windows.h>

#include <cstdlib>
#include <string>

#include "host/run/host_error.h"
#include "tools/kxhost/render_picture.h"
#include "tools/kxhost/system_reason.h"
#include "tools/kxhost/windows_text.h"

namespace kx::tool {
namespace {

// gnuplot.exe in a folder of PATH, or nothing.
std::wstring gnuplotProgram() {
    wchar_t found[MAX_PATH] = {};
    const DWORD length = SearchPathW(nullptr, L"gnuplot.exe", nullptr, MAX_PATH, found, nullptr);
    return length > 0 && length < MAX_PATH ? std::wstring(found, length) : std::wstring();
}

}  // namespace

bool gnuplotOptional() noexcept { return true; }

bool gnuplotInstalled() { return !gnuplotProgram().empty(); }

void runGnuplot(const std::string& folder, const std::string& scriptName,
                const std::string& shownName) {
    const std::wstring program = gnuplotProgram();
    std::wstring commandLine = L"\"" + program + L"\" \"" + wideText(scriptName) + L"\"";
    const std::wstring in = wideText(folder);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    // The script names its picture relative to its own folder: it runs there.
    if (program.empty() || CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                                          FALSE, 0, nullptr, in.c_str(), &startup, &child) == 0) {
        throw host::HostError("cannot draw the picture: gnuplot does not run (" +
                              systemReason(errnoOf(GetLastError())) + ")");
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    if (status != 0) {
        throw host::HostError("cannot draw the picture: gnuplot failed on " + shownName);
    }
}

}  // namespace kx::tool
