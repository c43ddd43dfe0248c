#include <malloc.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/probe/import_watch.h"
#include "host/probe/realtime_watch.h"

// The plug-in's calls of the system's allocator, locks, waits, sleeps and file I/O all go
// through its import address table: each watched entry there is pointed at a hook that counts
// the call and then calls what the entry held. Only the plug-in's own table changes, so the
// host's calls and those of other libraries are not counted; a function the plug-in finds at
// run time (GetProcAddress) is not seen.
namespace kx::host::realtime {
namespace {

using CAllocate = void*(__cdecl*)(std::size_t);
using CRelease = void(__cdecl*)(void*);
using CSizedRelease = void(__cdecl*)(void*, std::size_t);

// A hook counts its call as `kind`, then calls the function the entry held. The hooks are
// entries that the plug-in calls: they align their own stack.
#define KX_IMPORT_HOOK(id, kind, Type, returns, convention, parameters, arguments) \
    Type original_##id = nullptr;                                                  \
    [[gnu::force_align_arg_pointer]] returns convention hook_##id parameters {     \
        note(kind);                                                                \
        const HookScope scope;                                                     \
        return original_##id arguments;                                            \
    }

// The C runtime's allocator.
KX_IMPORT_HOOK(malloc, Kind::Allocation, decltype(&std::malloc), void*, __cdecl, (std::size_t size),
               (size))
KX_IMPORT_HOOK(calloc, Kind::Allocation, decltype(&std::calloc), void*, __cdecl,
               (std::size_t count, std::size_t size), (count, size))
KX_IMPORT_HOOK(realloc, Kind::Allocation, decltype(&std::realloc), void*, __cdecl,
               (void* address, std::size_t size), (address, size))
KX_IMPORT_HOOK(free, Kind::Release, decltype(&std::free), void, __cdecl, (void* address), (address))
KX_IMPORT_HOOK(alignedMalloc, Kind::Allocation, decltype(&_aligned_malloc), void*, __cdecl,
               (std::size_t size, std::size_t alignment), (size, alignment))
KX_IMPORT_HOOK(alignedRealloc, Kind::Allocation, decltype(&_aligned_realloc), void*, __cdecl,
               (void* address, std::size_t size, std::size_t alignment), (address, size, alignment))
KX_IMPORT_HOOK(alignedFree, Kind::Release, decltype(&_aligned_free), void, __cdecl, (void* address),
               (address))
KX_IMPORT_HOOK(strdup, Kind::Allocation, decltype(&_strdup), char*, __cdecl, (const char* text),
               (text))
// operator new and delete, when the plug-in imports them from a C++ runtime library rather
// than carrying its own (which calls malloc and free): the GNU and the Microsoft names.
KX_IMPORT_HOOK(gnuNew, Kind::Allocation, CAllocate, void*, __cdecl, (std::size_t size), (size))
KX_IMPORT_HOOK(gnuNewArray, Kind::Allocation, CAllocate, void*, __cdecl, (std::size_t size), (size))
KX_IMPORT_HOOK(gnuDelete, Kind::Release, CRelease, void, __cdecl, (void* address), (address))
KX_IMPORT_HOOK(gnuDeleteArray, Kind::Release, CRelease, void, __cdecl, (void* address), (address))
KX_IMPORT_HOOK(gnuSizedDelete, Kind::Release, CSizedRelease, void, __cdecl,
               (void* address, std::size_t size), (address, size))
KX_IMPORT_HOOK(gnuSizedDeleteArray, Kind::Release, CSizedRelease, void, __cdecl,
               (void* address, std::size_t size), (address, size))
KX_IMPORT_HOOK(msNew, Kind::Allocation, CAllocate, void*, __cdecl, (std::size_t size), (size))
KX_IMPORT_HOOK(msNewArray, Kind::Allocation, CAllocate, void*, __cdecl, (std::size_t size), (size))
KX_IMPORT_HOOK(msDelete, Kind::Release, CRelease, void, __cdecl, (void* address), (address))
KX_IMPORT_HOOK(msDeleteArray, Kind::Release, CRelease, void, __cdecl, (void* address), (address))
// The kernel's heaps and memory map.
KX_IMPORT_HOOK(heapAlloc, Kind::Allocation, decltype(&HeapAlloc), LPVOID, WINAPI,
               (HANDLE heap, DWORD flags, SIZE_T size), (heap, flags, size))
KX_IMPORT_HOOK(heapReAlloc, Kind::Allocation, decltype(&HeapReAlloc), LPVOID, WINAPI,
               (HANDLE heap, DWORD flags, LPVOID address, SIZE_T size),
               (heap, flags, address, size))
KX_IMPORT_HOOK(heapFree, Kind::Release, decltype(&HeapFree), BOOL, WINAPI,
               (HANDLE heap, DWORD flags, LPVOID address), (heap, flags, address))
KX_IMPORT_HOOK(localAlloc, Kind::Allocation, decltype(&LocalAlloc), HLOCAL, WINAPI,
               (UINT flags, SIZE_T size), (flags, size))
KX_IMPORT_HOOK(globalAlloc, Kind::Allocation, decltype(&GlobalAlloc), HGLOBAL, WINAPI,
               (UINT flags, SIZE_T size), (flags, size))
KX_IMPORT_HOOK(virtualAlloc, Kind::Mapping, decltype(&VirtualAlloc), LPVOID, WINAPI,
               (LPVOID address, SIZE_T size, DWORD type, DWORD protection),
               (address, size, type, protection))
KX_IMPORT_HOOK(virtualFree, Kind::Mapping, decltype(&VirtualFree), BOOL, WINAPI,
               (LPVOID address, SIZE_T size, DWORD type), (address, size, type))
KX_IMPORT_HOOK(virtualProtect, Kind::Mapping, decltype(&VirtualProtect), BOOL, WINAPI,
               (LPVOID address, SIZE_T size, DWORD protection, PDWORD previous),
               (address, size, protection, previous))
// Locks, and the tries that return at once.
KX_IMPORT_HOOK(enterCriticalSection, Kind::Lock, decltype(&EnterCriticalSection), void, WINAPI,
               (LPCRITICAL_SECTION section), (section))
KX_IMPORT_HOOK(tryEnterCriticalSection, Kind::Try, decltype(&TryEnterCriticalSection), BOOL, WINAPI,
               (LPCRITICAL_SECTION section), (section))
KX_IMPORT_HOOK(acquireSrwExclusive, Kind::Lock, decltype(&AcquireSRWLockExclusive), void, WINAPI,
               (PSRWLOCK lock), (lock))
KX_IMPORT_HOOK(acquireSrwShared, Kind::Lock, decltype(&AcquireSRWLockShared), void, WINAPI,
               (PSRWLOCK lock), (lock))
KX_IMPORT_HOOK(tryAcquireSrwExclusive, Kind::Try, decltype(&TryAcquireSRWLockExclusive), BOOLEAN,
               WINAPI, (PSRWLOCK lock), (lock))
KX_IMPORT_HOOK(tryAcquireSrwShared, Kind::Try, decltype(&TryAcquireSRWLockShared), BOOLEAN, WINAPI,
               (PSRWLOCK lock), (lock))
// Waits.
KX_IMPORT_HOOK(waitForSingleObject, Kind::Wait, decltype(&WaitForSingleObject), DWORD, WINAPI,
               (HANDLE object, DWORD milliseconds), (object, milliseconds))
KX_IMPORT_HOOK(waitForSingleObjectEx, Kind::Wait, decltype(&WaitForSingleObjectEx), DWORD, WINAPI,
               (HANDLE object, DWORD milliseconds, BOOL alertable),
               (object, milliseconds, alertable))
KX_IMPORT_HOOK(waitForMultipleObjects, Kind::Wait, decltype(&WaitForMultipleObjects), DWORD, WINAPI,
               (DWORD count, const HANDLE* objects, BOOL all, DWORD milliseconds),
               (count, objects, all, milliseconds))
KX_IMPORT_HOOK(waitForMultipleObjectsEx, Kind::Wait, decltype(&WaitForMultipleObjectsEx), DWORD,
               WINAPI,
               (DWORD count, const HANDLE* objects, BOOL all, DWORD milliseconds, BOOL alertable),
               (count, objects, all, milliseconds, alertable))
KX_IMPORT_HOOK(sleepConditionCs, Kind::Wait, decltype(&SleepConditionVariableCS), BOOL, WINAPI,
               (PCONDITION_VARIABLE condition, PCRITICAL_SECTION section, DWORD milliseconds),
               (condition, section, milliseconds))
KX_IMPORT_HOOK(sleepConditionSrw, Kind::Wait, decltype(&SleepConditionVariableSRW), BOOL, WINAPI,
               (PCONDITION_VARIABLE condition, PSRWLOCK lock, DWORD milliseconds, ULONG flags),
               (condition, lock, milliseconds, flags))
// Sleeps.
KX_IMPORT_HOOK(sleep, Kind::Sleep, decltype(&Sleep), void, WINAPI, (DWORD milliseconds),
               (milliseconds))
KX_IMPORT_HOOK(sleepEx, Kind::Sleep, decltype(&SleepEx), DWORD, WINAPI,
               (DWORD milliseconds, BOOL alertable), (milliseconds, alertable))
KX_IMPORT_HOOK(switchToThread, Kind::Sleep, decltype(&SwitchToThread), BOOL, WINAPI, (), ())
// File I/O.
KX_IMPORT_HOOK(readFile, Kind::InputOutput, decltype(&ReadFile), BOOL, WINAPI,
               (HANDLE file, LPVOID into, DWORD size, LPDWORD read, LPOVERLAPPED overlapped),
               (file, into, size, read, overlapped))
KX_IMPORT_HOOK(writeFile, Kind::InputOutput, decltype(&WriteFile), BOOL, WINAPI,
               (HANDLE file, LPCVOID from, DWORD size, LPDWORD written, LPOVERLAPPED overlapped),
               (file, from, size, written, overlapped))
KX_IMPORT_HOOK(createFileA, Kind::InputOutput, decltype(&CreateFileA), HANDLE, WINAPI,
               (LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                DWORD disposition, DWORD flags, HANDLE from),
               (name, access, share, security, disposition, flags, from))
KX_IMPORT_HOOK(createFileW, Kind::InputOutput, decltype(&CreateFileW), HANDLE, WINAPI,
               (LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                DWORD disposition, DWORD flags, HANDLE from),
               (name, access, share, security, disposition, flags, from))

#undef KX_IMPORT_HOOK

// A watched import: its name in the table, its hook, and where the hook finds what the
// entry held.
struct Watched {
    const char* name;
    void* hook;
    void** original;
};

template <class Hook, class Original>
Watched watched(const char* name, Hook hook, Original& original) {
    return {name, reinterpret_cast<void*>(hook), reinterpret_cast<void**>(&original)};
}

const Watched* findWatched(const char* name) {
    static const Watched list[] = {
        watched("malloc", &hook_malloc, original_malloc),
        watched("calloc", &hook_calloc, original_calloc),
        watched("realloc", &hook_realloc, original_realloc),
        watched("free", &hook_free, original_free),
        watched("_aligned_malloc", &hook_alignedMalloc, original_alignedMalloc),
        watched("_aligned_realloc", &hook_alignedRealloc, original_alignedRealloc),
        watched("_aligned_free", &hook_alignedFree, original_alignedFree),
        watched("_strdup", &hook_strdup, original_strdup),
        watched("strdup", &hook_strdup, original_strdup),
        watched("_Znwj", &hook_gnuNew, original_gnuNew),
        watched("_Znaj", &hook_gnuNewArray, original_gnuNewArray),
        watched("_ZdlPv", &hook_gnuDelete, original_gnuDelete),
        watched("_ZdaPv", &hook_gnuDeleteArray, original_gnuDeleteArray),
        watched("_ZdlPvj", &hook_gnuSizedDelete, original_gnuSizedDelete),
        watched("_ZdaPvj", &hook_gnuSizedDeleteArray, original_gnuSizedDeleteArray),
        watched("??2@YAPAXI@Z", &hook_msNew, original_msNew),
        watched("??_U@YAPAXI@Z", &hook_msNewArray, original_msNewArray),
        watched("??3@YAXPAX@Z", &hook_msDelete, original_msDelete),
        watched("??_V@YAXPAX@Z", &hook_msDeleteArray, original_msDeleteArray),
        watched("HeapAlloc", &hook_heapAlloc, original_heapAlloc),
        watched("HeapReAlloc", &hook_heapReAlloc, original_heapReAlloc),
        watched("HeapFree", &hook_heapFree, original_heapFree),
        watched("LocalAlloc", &hook_localAlloc, original_localAlloc),
        watched("GlobalAlloc", &hook_globalAlloc, original_globalAlloc),
        watched("VirtualAlloc", &hook_virtualAlloc, original_virtualAlloc),
        watched("VirtualFree", &hook_virtualFree, original_virtualFree),
        watched("VirtualProtect", &hook_virtualProtect, original_virtualProtect),
        watched("EnterCriticalSection", &hook_enterCriticalSection, original_enterCriticalSection),
        watched("TryEnterCriticalSection", &hook_tryEnterCriticalSection,
                original_tryEnterCriticalSection),
        watched("AcquireSRWLockExclusive", &hook_acquireSrwExclusive, original_acquireSrwExclusive),
        watched("AcquireSRWLockShared", &hook_acquireSrwShared, original_acquireSrwShared),
        watched("TryAcquireSRWLockExclusive", &hook_tryAcquireSrwExclusive,
                original_tryAcquireSrwExclusive),
        watched("TryAcquireSRWLockShared", &hook_tryAcquireSrwShared, original_tryAcquireSrwShared),
        watched("WaitForSingleObject", &hook_waitForSingleObject, original_waitForSingleObject),
        watched("WaitForSingleObjectEx", &hook_waitForSingleObjectEx,
                original_waitForSingleObjectEx),
        watched("WaitForMultipleObjects", &hook_waitForMultipleObjects,
                original_waitForMultipleObjects),
        watched("WaitForMultipleObjectsEx", &hook_waitForMultipleObjectsEx,
                original_waitForMultipleObjectsEx),
        watched("SleepConditionVariableCS", &hook_sleepConditionCs, original_sleepConditionCs),
        watched("SleepConditionVariableSRW", &hook_sleepConditionSrw, original_sleepConditionSrw),
        watched("Sleep", &hook_sleep, original_sleep),
        watched("SleepEx", &hook_sleepEx, original_sleepEx),
        watched("SwitchToThread", &hook_switchToThread, original_switchToThread),
        watched("ReadFile", &hook_readFile, original_readFile),
        watched("WriteFile", &hook_writeFile, original_writeFile),
        watched("CreateFileA", &hook_createFileA, original_createFileA),
        watched("CreateFileW", &hook_createFileW, original_createFileW),
    };
    const auto found = std::find_if(std::begin(list), std::end(list), [name](const Watched& entry) {
        return std::strcmp(entry.name, name) == 0;
    });
    return found == std::end(list) ? nullptr : found;
}

// Points one entry of the table at `hook`; the entry's page is made writable for it.
bool patch(void** entry, void* hook) noexcept {
    DWORD previous = 0;
    if (VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &previous) == 0) {
        return false;
    }
    *entry = hook;
    DWORD ignored = 0;
    static_cast<void>(VirtualProtect(entry, sizeof *entry, previous, &ignored));
    return true;
}

bool patchImports(HMODULE module) noexcept {
    auto* base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY table =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (table.VirtualAddress == 0) {
        return true;  // imports nothing: nothing it calls can block
    }
    bool patched = true;
    for (auto* library =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + table.VirtualAddress);
         library->Name != 0; ++library) {
        // The names are in the lookup table; the address table holds what the loader bound.
        if (library->OriginalFirstThunk == 0) {
            continue;
        }
        const auto* names =
            reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + library->OriginalFirstThunk);
        auto** addresses = reinterpret_cast<void**>(base + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL32(names->u1.Ordinal)) {
                continue;
            }
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            const Watched* watch = findWatched(reinterpret_cast<const char*>(byName->Name));
            if (watch == nullptr || *addresses == watch->hook) {
                continue;
            }
            // One function, one original: a second library's function of the same name
            // keeps its own entry, unwatched, rather than be sent to the first one's.
            if (*watch->original != nullptr && *watch->original != *addresses) {
                patched = false;
                continue;
            }
            *watch->original = *addresses;
            patched = patch(addresses, watch->hook) && patched;
        }
    }
    return patched;
}

}  // namespace

bool watchImportsOf(const std::string& path) noexcept {
    try {
        std::string file = path.find_first_of("/\\") == std::string::npos ? ".\\" + path : path;
        std::replace(file.begin(), file.end(), '/', '\\');
        // The library is loaded already: this finds it, and the reference is given back.
        HMODULE module = LoadLibraryA(file.c_str());
        if (module == nullptr) {
            return false;
        }
        const bool patched = patchImports(module);
        FreeLibrary(module);
        if (patched) {
            markHooked();
        }
        return patched;
    } catch (...) {
        return false;
    }
}

}  // namespace kx::host::realtime
