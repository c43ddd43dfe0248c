#include "host/isolate/child_process_windows.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "host/isolate/exception_name.h"
#include "host/run/host_error.h"

namespace kx::host {
namespace {

// The child finds its section's handle, inherited from the parent, in this variable.
constexpr const wchar_t* SectionVariable = L"KX_CHILD_SECTION";

std::string lastError(const char* what) {
    return std::string(what) + " (Windows error " + std::to_string(GetLastError()) + ")";
}

HANDLE runningChild = nullptr;

// While a child runs, the console's Ctrl-C and Ctrl-Break are the child's to act on. A closed
// console, a logoff or a shutdown ends this process when the handler returns, and the child
// with it: the handler waits until the child has stopped as it decides, for as long as the
// system gives.
BOOL WINAPI waitForChild(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && runningChild != nullptr) {
        WaitForSingleObject(runningChild, INFINITE);
    }
    return TRUE;
}

// Ends the child when this process ends, however it ends: the job's last handle closes.
HANDLE jobThatEndsWithMe() noexcept {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) {
        return nullptr;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ==
        0) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

HANDLE inheritable(DWORD which) noexcept {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    return handle;
}

std::wstring ownPath() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            throw HostError(lastError("cannot find this program's file"));
        }
        if (length < path.size()) {
            return std::wstring(path.data(), length);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

SharedSection::SharedSection(std::size_t bytes) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    handle_ = CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0,
                                 static_cast<DWORD>(bytes), nullptr);
    memory_ =
        handle_ != nullptr ? MapViewOfFile(handle_, FILE_MAP_ALL_ACCESS, 0, 0, bytes) : nullptr;
    if (memory_ == nullptr) {
        const std::string reason = lastError("cannot share memory with a child process");
        if (handle_ != nullptr) {
            CloseHandle(handle_);
        }
        throw HostError(reason);
    }
}

SharedSection::~SharedSection() {
    UnmapViewOfFile(memory_);
    CloseHandle(handle_);
}

ChildEnd runChildOfMyself(const SharedSection& section, uint32_t timeLimitMs) {
    const std::wstring program = ownPath();
    // CreateProcessW may write into the command line it is given.
    std::wstring commandLine = GetCommandLineW();
    wchar_t handleText[24];
    std::swprintf(handleText, std::size(handleText), L"%lu",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(section.handle())));

    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = inheritable(STD_INPUT_HANDLE);
    start.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
    start.hStdError = inheritable(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child = {};
    SetEnvironmentVariableW(SectionVariable, handleText);
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED, nullptr, nullptr, &start, &child);
    SetEnvironmentVariableW(SectionVariable, nullptr);
    if (started == 0) {
        throw HostError(lastError("cannot start a child process"));
    }
    // Where jobs cannot nest (before Windows 8), the child only loses its tie to this process.
    HANDLE job = jobThatEndsWithMe();
    if (job != nullptr && AssignProcessToJobObject(job, child.hProcess) == 0) {
        CloseHandle(job);
        job = nullptr;
    }
    runningChild = child.hProcess;
    SetConsoleCtrlHandler(&waitForChild, TRUE);
    ResumeThread(child.hThread);
    CloseHandle(child.hThread);

    ChildEnd end;
    if (WaitForSingleObject(child.hProcess, timeLimitMs == 0 ? INFINITE : timeLimitMs) ==
        WAIT_TIMEOUT) {
        TerminateProcess(child.hProcess, 1);
        WaitForSingleObject(child.hProcess, INFINITE);
        end.kind = ChildEnd::Kind::TimedOut;
    }
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    SetConsoleCtrlHandler(&waitForChild, FALSE);
    runningChild = nullptr;
    CloseHandle(child.hProcess);
    if (job != nullptr) {
        CloseHandle(job);
    }
    end.code = status;
    if (end.kind == ChildEnd::Kind::Exited && isExceptionCode(status)) {
        end.kind = ChildEnd::Kind::Faulted;
    }
    return end;
}

void* sectionFromParent(std::size_t bytes) noexcept {
    static void* const memory = [bytes]() -> void* {
        wchar_t text[24] = {};
        const DWORD length = GetEnvironmentVariableW(SectionVariable, text, std::size(text));
        if (length == 0 || length >= std::size(text)) {
            return nullptr;
        }
        // The children of this child are started for jobs of their own.
        SetEnvironmentVariableW(SectionVariable, nullptr);
        const auto handle =
            reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::wcstoul(text, nullptr, 10)));
        return MapViewOfFile(handle, FILE_MAP_ALL_ACCESS, 0, 0, bytes);
    }();
    return memory;
}

bool isExceptionCode(uint32_t status) noexcept {
    // The severities of an NTSTATUS: an error (0xC...) or a warning (0x8..., a breakpoint).
    return (status & 0x80000000U) != 0;
}

std::string exceptionText(uint32_t code) {
    if (const char* name = exceptionName(code)) {
        return name;
    }
    char text[24];
    static_cast<void>(
        std::snprintf(text, sizeof text, "exception 0x%08lx", static_cast<unsigned long>(code)));
    return text;
}

}  // namespace kx::host
