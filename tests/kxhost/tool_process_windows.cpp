#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/kxhost/tool_process.h"
#include "tools/kxhost/windows_text.h"

namespace kx::test {

int ownProcessId() { return static_cast<int>(GetCurrentProcessId()); }

namespace {

using tool::wideText;

// One word of a command line as the C runtime splits it again: quoted when it has blanks or
// quotes or is empty, a quote inside escaped, and the backslashes before a quote doubled.
std::wstring quoted(const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) {
        return word;
    }
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(2 * backslashes, L'\\');
    return text + L"\"";
}

std::wstring nameOf(const std::wstring& setting) {
    std::wstring name = setting.substr(0, setting.find(L'=', 1));
    for (wchar_t& c : name) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    return name;
}

// The settings given, then the test's own ones that they do not replace.
std::wstring environmentBlock(const std::vector<std::string>& environment) {
    std::wstring block;
    std::vector<std::wstring> given;
    for (const std::string& setting : environment) {
        block += wideText(setting) + L'\0';
        given.push_back(nameOf(wideText(setting)));
    }
    wchar_t* inherited = GetEnvironmentStringsW();
    for (const wchar_t* setting = inherited; *setting != L'\0'; setting += wcslen(setting) + 1) {
        if (std::find(given.begin(), given.end(), nameOf(setting)) == given.end()) {
            block += std::wstring(setting) + L'\0';
        }
    }
    FreeEnvironmentStringsW(inherited);
    return block + L'\0';
}

HANDLE openInherited(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileW(wideText(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// kxhost.exe started with standard input and output on these paths, standard error on a
// file of its own, the environment's settings in front of the test's own; in a process
// job of its own, which its children join.
RunningTool startTool(const std::vector<std::string>& arguments, const std::string& inPath,
                      const std::string& outPath, const std::vector<std::string>& environment) {
    static int runs = 0;
    RunningTool tool;
    tool.folder = freshFolder("spawn" + std::to_string(++runs));
    tool.outPath = outPath;

    const std::wstring program = wideText(KX_KXHOST_PATH);
    std::wstring commandLine = quoted(program);
    for (const std::string& word : arguments) {
        commandLine += L" " + quoted(wideText(word));
    }
    std::wstring block = environmentBlock(environment);
    HANDLE in = openInherited(inPath, false);
    HANDLE out = openInherited(outPath, true);
    HANDLE err = openInherited(tool.folder + "/err", true);
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in;
    start.hStdOutput = out;
    start.hStdError = err;
    PROCESS_INFORMATION child = {};
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, block.data(),
                                        nullptr, &start, &child);
    for (HANDLE handle : {in, out, err}) {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    if (started == 0) {
        ADD_FAILURE() << "cannot run " << KX_KXHOST_PATH << " (error " << GetLastError() << ")";
        return tool;
    }
    tool.job = CreateJobObjectW(nullptr, nullptr);
    if (tool.job != nullptr) {
        AssignProcessToJobObject(tool.job, child.hProcess);
    }
    ResumeThread(child.hThread);
    CloseHandle(child.hThread);
    tool.pid = static_cast<int>(child.dwProcessId);
    tool.process = child.hProcess;
    return tool;
}

ToolRun runWithFiles(const std::vector<std::string>& arguments, const std::string& input,
                     const std::vector<std::string>& environment) {
    static int runs = 0;
    const std::string folder = freshFolder("run" + std::to_string(++runs));
    const std::string inPath = folder + "/in";
    std::ofstream(inPath, std::ios::binary) << input;
    RunningTool tool = startTool(arguments, inPath, folder + "/out", environment);
    tool.ownFolder = folder;
    return waitForKxhost(tool);
}

// Whether any process of a started kxhost's job (it and its children) is still there.
bool jobHasProcesses(const RunningTool& tool) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
    return tool.job != nullptr &&
           QueryInformationJobObject(tool.job, JobObjectBasicAccountingInformation, &accounting,
                                     sizeof accounting, nullptr) != 0 &&
           accounting.ActiveProcesses > 0;
}

}  // namespace

ToolRun runKxhostOn(const std::vector<std::string>& arguments, const std::string& inputPath,
                    const std::string& outputPath) {
    RunningTool tool = startTool(arguments, inputPath, outputPath, {});
    ToolRun run = waitForKxhost(tool);
    run.out.clear();
    return run;
}

ToolRun runKxhost(const std::vector<std::string>& arguments, const std::string& input,
                  const std::vector<std::string>& environment) {
    return runWithFiles(arguments, input, environment);
}

RunningTool startKxhost(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment) {
    static int runs = 0;
    const std::string folder = freshFolder("started" + std::to_string(++runs));
    std::ofstream{folder + "/in"};
    RunningTool tool = startTool(arguments, folder + "/in", folder + "/out", environment);
    tool.ownFolder = folder;
    return tool;
}

ToolRun waitForKxhost(RunningTool& tool) {
    ToolRun run;
    if (tool.process == nullptr) {
        return run;
    }
    WaitForSingleObject(tool.process, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(tool.process, &status);
    CloseHandle(tool.process);
    tool.process = nullptr;
    tool.pid = -1;
    run.status = static_cast<int>(status);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    if (tool.job != nullptr) {
        if (QueryInformationJobObject(tool.job, JobObjectExtendedLimitInformation, &limits,
                                      sizeof limits, nullptr) != 0) {
            run.maxResidentKb = static_cast<long>(limits.PeakJobMemoryUsed / 1024);
        }
        CloseHandle(tool.job);
        tool.job = nullptr;
    }
    collectOutputs(tool, run);
    return run;
}

bool killOutrightLeavesAProcess(RunningTool& tool) {
    TerminateProcess(static_cast<HANDLE>(tool.process), 9);
    WaitForSingleObject(static_cast<HANDLE>(tool.process), INFINITE);
    for (int tries = 0; tries < 500 && jobHasProcesses(tool); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool left = jobHasProcesses(tool);
    waitForKxhost(tool);
    return left;
}

}  // namespace kx::test
