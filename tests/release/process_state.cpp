#include "tests/release/process_state.h"

#if defined(_WIN32)
#include <windows.h>
// windows.h first: the tool help header needs its types.
#include <array>
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_HEAP_FROM_SANITIZER 1
#include <sanitizer/allocator_interface.h>
#endif
#endif
#endif

namespace kx::test {

#if defined(_WIN32)
namespace {

// The code the debuggers' convention gives a thread's name, which a handler that takes it
// for itself hides from the host; and one of the test's own.
constexpr DWORD ThreadNamingCode = 0x406D1388;
constexpr DWORD OwnCode = 0xE04B5801;

LONG seen = 0;

LONG CALLBACK ownHandler(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if (code != ThreadNamingCode && code != OwnCode) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    ++seen;
    return EXCEPTION_CONTINUE_EXECUTION;
}

int64_t heapBytes(HANDLE heap) {
    int64_t bytes = 0;
    PROCESS_HEAP_ENTRY entry{};
    HeapLock(heap);
    while (HeapWalk(heap, &entry)) {
        if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) {
            bytes += entry.cbData;
        }
    }
    HeapUnlock(heap);
    return bytes;
}

}  // namespace

ProcessState processState() {
    ProcessState state;
    // A fixed array: the measurement must not allocate from what it measures.
    std::array<HANDLE, 256> heaps{};
    const DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    for (DWORD index = 0; index < count && index < heaps.size(); ++index) {
        state.heapInUse += heapBytes(heaps[index]);
    }
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 thread{};
    thread.dwSize = sizeof thread;
    for (BOOL more = Thread32First(snapshot, &thread); more;
         more = Thread32Next(snapshot, &thread)) {
        if (thread.th32OwnerProcessID == GetCurrentProcessId()) {
            ++state.threads;
        }
    }
    CloseHandle(snapshot);
    return state;
}

int64_t cRuntimeHeapInUse() {
    int64_t bytes = 0;
    _HEAPINFO entry{};
    while (_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) {
            bytes += static_cast<int64_t>(entry._size);
        }
    }
    return bytes;
}

int64_t cRuntimeHeapTakenByLoading(const char* path) {
    const int64_t before = cRuntimeHeapInUse();
    const HMODULE library = LoadLibraryA(path);
    const int64_t after = cRuntimeHeapInUse();
    if (library == nullptr) {
        return -1;
    }
    FreeLibrary(library);
    return after - before;
}

void installOwnExceptionHandler() {
    static const PVOID handler = AddVectoredExceptionHandler(1, &ownHandler);
    (void)handler;
}

bool raiseOwedExceptions() {
    struct ThreadName {
        DWORD type = 0x1000;
        LPCSTR name = "release test";
        DWORD threadId = static_cast<DWORD>(-1);
        DWORD flags = 0;
    } threadName;
    static_assert(sizeof threadName % sizeof(ULONG_PTR) == 0);
    const LONG before = seen;
    RaiseException(ThreadNamingCode, 0, sizeof threadName / sizeof(ULONG_PTR),
                   reinterpret_cast<const ULONG_PTR*>(&threadName));
    RaiseException(OwnCode, 0, 0, nullptr);
    return seen - before == 2;
}

#else

ProcessState processState() {
    ProcessState state;
#ifdef KX_HEAP_FROM_SANITIZER
    // The sanitizer's allocator replaces the C library's: only it knows what is in use.
    state.heapInUse = static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    state.heapInUse = static_cast<int64_t>(info.uordblks) + static_cast<int64_t>(info.hblkhd);
#endif
    // One entry per thread in the process's task folder, besides "." and "..".
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            state.threads += entry->d_name[0] != '.' ? 1 : 0;
        }
        closedir(tasks);
    }
    return state;
}

void installOwnExceptionHandler() {}
bool raiseOwedExceptions() { return true; }

#endif

}  // namespace kx::test
