#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "host/isolate/exception_name.h"
#include "host/probe/guarded_records.h"
#include "host/run/host_error.h"
#include "host/run/plugin_calls.h"
#include "host/validate/child_run.h"

// Windows has no fork: a test's child is this program started again with the name of a
// shared section, which holds the tally and the task in words. The child finds the test
// again from them, runs it, and ends; an exception nobody handles ends it with its code.
namespace kx::host::validate {
namespace {

constexpr std::size_t PathSize = 4096;
constexpr std::size_t NameSize = 512;

// The section both processes map: plain fields only, since two programs read it.
struct ChildSection {
    ChildTally tally;
    uint32_t exceptionCode;  // set by the child's last-chance filter
    int32_t work;
    int32_t kind;
    int32_t strictness;
    uint64_t runSeed;
    char plugin[PathSize];
    char group[NameSize];
    char test[NameSize];
};

constexpr std::chrono::milliseconds PollInterval{5};

void copyText(char* into, std::size_t size, const std::string& text) {
    if (text.size() >= size) {
        throw HostError("a test's words do not fit its child's section: " + text);
    }
    std::memcpy(into, text.c_str(), text.size() + 1);
}

std::string fieldText(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

// The task into the section, and module 0's identity into the tally's own fields.
void handOver(const ChildTask& task, ChildSection& section) {
    section.work = static_cast<int32_t>(task.work);
    section.kind = static_cast<int32_t>(task.kind);
    section.strictness = task.strictness;
    section.runSeed = task.runSeed;
    copyText(section.plugin, PathSize, task.plugin);
    copyText(section.group, NameSize, task.group);
    copyText(section.test, NameSize, task.test);
    ChildTally& tally = section.tally;
    copyText(tally.moduleId, ModuleIdSize, task.identity.id.substr(0, ModuleIdSize - 1));
    tally.pinCount = 0;
    for (const PinDatatype datatype : task.identity.pinDatatypes) {
        if (static_cast<std::size_t>(tally.pinCount) == IdentityPins) {
            break;
        }
        tally.pinDatatypes[tally.pinCount++] = static_cast<int32_t>(datatype);
    }
}

ChildTask takeOver(const ChildSection& section) {
    ChildTask task;
    task.work = static_cast<ChildTask::Work>(section.work);
    task.kind = static_cast<PluginInterface>(section.kind);
    task.strictness = section.strictness;
    task.runSeed = section.runSeed;
    task.plugin = fieldText(section.plugin, PathSize);
    task.group = fieldText(section.group, NameSize);
    task.test = fieldText(section.test, NameSize);
    const ChildTally& tally = section.tally;
    task.identity.id = fieldText(tally.moduleId, ModuleIdSize);
    for (int32_t pin = 0; pin < tally.pinCount && pin < static_cast<int32_t>(IdentityPins); ++pin) {
        task.identity.pinDatatypes.push_back(static_cast<PinDatatype>(tally.pinDatatypes[pin]));
    }
    return task;
}

struct Handle {
    HANDLE handle = nullptr;
    ~Handle() {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};

struct View {
    void* view = nullptr;
    ~View() {
        if (view != nullptr) {
            UnmapViewOfFile(view);
        }
    }
};

// Every child dies with this process, however it ends: they are in a job that ends them
// when its last handle, this process's, closes. Null where the system refuses a job.
HANDLE childJob() {
    static const HANDLE job = [] {
        HANDLE made = CreateJobObjectW(nullptr, nullptr);
        if (made != nullptr) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            static_cast<void>(SetInformationJobObject(made, JobObjectExtendedLimitInformation,
                                                      &limits, sizeof limits));
        }
        return made;
    }();
    return job;
}

std::wstring thisProgram() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            throw HostError("cannot find this program's own file to start a test's child");
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

ChildSection* faultingChild = nullptr;

// The child's last word on an exception nobody handled: its code, and what it did when it
// was a fault on one of the host's guarded records; then the process ends with the code.
LONG WINAPI noteCrash(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (faultingChild != nullptr) {
        faultingChild->exceptionCode = record.ExceptionCode;
        const bool fault =
            record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2;
        const char* what = fault ? GuardedRecords::faultAt(reinterpret_cast<const void*>(
                                       record.ExceptionInformation[1]))
                                 : nullptr;
        if (what != nullptr) {
            char* note = faultingChild->tally.crashNote;
            std::size_t length = 0;
            for (; what[length] != '\0' && length + 1 < CallTextSize; ++length) {
                note[length] = what[length];
            }
            note[length] = '\0';
        }
    }
    TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

std::string crashName(int64_t status) {
    const auto code = static_cast<uint32_t>(status);
    if (const char* name = exceptionName(code)) {
        return name;
    }
    char text[32];
    static_cast<void>(
        std::snprintf(text, sizeof text, "exception 0x%08lx", static_cast<unsigned long>(code)));
    return text;
}

ChildOutcome runInChild(const std::function<void(ChildTally&)>& /*body*/,
                        std::chrono::milliseconds noProgress,
                        std::chrono::steady_clock::time_point deadline, const ChildTask& task) {
    if (task.work == ChildTask::Work::None) {
        throw HostError("this work cannot be given to a child on Windows: it has no words");
    }
    static std::atomic<unsigned> made{0};
    const std::string name = "Local\\kxhost-validate-" + std::to_string(GetCurrentProcessId()) +
                             "-" + std::to_string(made++);
    const Handle mapping{CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            sizeof(ChildSection), wide(name).c_str())};
    if (mapping.handle == nullptr) {
        throw HostError("cannot make memory to share with a test's child");
    }
    const View view{MapViewOfFile(mapping.handle, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ChildSection))};
    if (view.view == nullptr) {
        throw HostError("cannot map memory to share with a test's child");
    }
    auto* section = new (view.view) ChildSection{};
    section->tally.currentEntry = -1;
    handOver(task, *section);

    static_cast<void>(std::fflush(nullptr));  // what this process buffered is its own to write
    std::wstring commandLine = L"\"" + thisProgram() + L"\" " + wide(ChildWord) + L" " + wide(name);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                       nullptr, nullptr, &startup, &started) == 0) {
        throw HostError("cannot start a test's child (error " + std::to_string(GetLastError()) +
                        ")");
    }
    const Handle process{started.hProcess};
    const Handle thread{started.hThread};
    if (HANDLE job = childJob()) {
        static_cast<void>(AssignProcessToJobObject(job, process.handle));
    }
    ResumeThread(thread.handle);

    ChildOutcome outcome;
    int64_t lastProgress = -1;
    auto lastChange = std::chrono::steady_clock::now();
    for (;;) {
        if (WaitForSingleObject(process.handle, static_cast<DWORD>(PollInterval.count())) ==
            WAIT_OBJECT_0) {
            DWORD status = 0;
            static_cast<void>(GetExitCodeProcess(process.handle, &status));
            // The filter says which exception it was; one that ended the child before the
            // filter could run (a second fault on an exhausted stack) shows in the status.
            const uint32_t code = section->exceptionCode != 0             ? section->exceptionCode
                                  : (status & 0xF0000000U) == 0xC0000000U ? status
                                                                          : 0;
            outcome.end = code != 0 ? ChildOutcome::End::Crashed : ChildOutcome::End::Exited;
            outcome.status = code != 0 ? code : status;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (section->tally.progress != lastProgress) {
            lastProgress = section->tally.progress;
            lastChange = now;
        }
        const bool hung = now - lastChange > noProgress;
        if (hung || now >= deadline) {
            TerminateProcess(process.handle, 1);
            WaitForSingleObject(process.handle, INFINITE);
            outcome.end = hung ? ChildOutcome::End::Hung : ChildOutcome::End::OutOfTime;
            break;
        }
    }
    outcome.tally = section->tally;
    return outcome;
}

int childMain(const char* sectionName) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    const Handle mapping{OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, wide(sectionName).c_str())};
    if (mapping.handle == nullptr) {
        static_cast<void>(
            std::fprintf(stderr, "kxhost: no test's section named %s\n", sectionName));
        return 1;
    }
    const View view{MapViewOfFile(mapping.handle, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ChildSection))};
    if (view.view == nullptr) {
        return 1;
    }
    auto* section = static_cast<ChildSection*>(view.view);
    // The test marks its plug-in calls where only it reads them, as on Linux.
    static PluginCallSite testSite;
    usePluginCallSite(&testSite);
    faultingChild = section;
    SetUnhandledExceptionFilter(&noteCrash);
    try {
        runChildTask(takeOver(*section), section->tally);
    } catch (const std::exception& error) {
        static_cast<void>(std::snprintf(section->tally.failure, FailureSize, "the host failed: %s",
                                        error.what()));
        ++section->tally.failures;
    }
    static_cast<void>(std::fflush(nullptr));
    // Ended here, as a forked child ends with _exit: no library's detach, no destructor of
    // this program's, runs after the test.
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

}  // namespace kx::host::validate
