#include <malloc.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/probe/import_watch.h"
#include "host/probe/realtime_watch.h"
#include "host/run/file_path.h"

// The plug-in's calls of the system's allocator, locks, waits, sleeps and file I/O all go
// through its import address table: each watched entry there, imported by name or by
// ordinal, is pointed at a hook that counts the call and then calls what the entry held.
// Only the plug-in's own table changes, so the host's calls and those of other libraries are
// not counted. A watched function the plug-in looks up with GetProcAddress, once the watch is
// in place, is handed the same hook. A system call made with no library's function (an
// interrupt or a sysenter of the plug-in's own) is not seen.
namespace kx::host::realtime {
namespace {

// The libraries a watched function is imported from.
enum class Library { CRuntime, CppRuntime, Kernel };

bool startsWithIgnoringCase(const char* text, const char* start) noexcept {
    for (; *start != '\0'; ++text, ++start) {
        if (std::tolower(static_cast<unsigned char>(*text)) !=
            std::tolower(static_cast<unsigned char>(*start))) {
            return false;
        }
    }
    return true;
}

// Whether the file name `file` (without folder) is one of `library`'s: the C runtimes
// (which also export the Microsoft operator new and delete), the C++ runtimes, the kernel.
bool isLibrary(const char* file, Library library) noexcept {
    static const char* const cRuntimes[] = {"msvcr", "ucrtbase", "api-ms-win-crt-", "crtdll"};
    static const char* const cppRuntimes[] = {"libstdc++", "libc++", "msvcp"};
    static const char* const kernels[] = {"kernel32.", "kernelbase.", "api-ms-win-core-"};
    const auto among = [file](const auto& starts) {
        return std::any_of(std::begin(starts), std::end(starts), [file](const char* start) {
            return startsWithIgnoringCase(file, start);
        });
    };
    switch (library) {
    case Library::CRuntime:
        return among(cRuntimes);
    case Library::CppRuntime:
        return among(cppRuntimes) || among(cRuntimes);
    case Library::Kernel:
        return among(kernels);
    }
    return false;
}

// A function's name as a template argument: each watched name has a hook and an original of
// its own.
template <std::size_t Size>
struct ImportName {
    char text[Size];
    constexpr ImportName(const char (&name)[Size]) noexcept { std::copy_n(name, Size, text); }
};

// What the entry of `name` held before it was pointed at the hook.
template <ImportName name>
void* originalOf = nullptr;

// A hook counts its call as `kind`, then calls the function the entry held; one template per
// calling convention. The hooks are entries that the plug-in calls: they align their own
// stack.
template <ImportName name, Kind kind, class Returns, class... Arguments>
[[gnu::force_align_arg_pointer]] Returns WINAPI systemHook(Arguments... arguments) {
    note(kind);
    const HookScope scope;
    return reinterpret_cast<Returns(WINAPI*)(Arguments...)>(originalOf<name>)(arguments...);
}

template <ImportName name, Kind kind, class Returns, class... Arguments>
[[gnu::force_align_arg_pointer]] Returns __cdecl runtimeHook(Arguments... arguments) {
    note(kind);
    const HookScope scope;
    return reinterpret_cast<Returns(__cdecl*)(Arguments...)>(originalOf<name>)(arguments...);
}

template <ImportName name, Kind kind, class Returns, class... Arguments>
void* hookFor(Returns(WINAPI* /*type*/)(Arguments...)) noexcept {
    return reinterpret_cast<void*>(&systemHook<name, kind, Returns, Arguments...>);
}

template <ImportName name, Kind kind, class Returns, class... Arguments>
void* hookFor(Returns (* /*type*/)(Arguments...)) noexcept {
    return reinterpret_cast<void*>(&runtimeHook<name, kind, Returns, Arguments...>);
}

// A watched import: where it comes from, its name, its hook, and where the hook finds what
// the entry held.
struct Watched {
    Library library;
    const char* name;
    void* hook;
    void** original;
};

// `Function` is the function's type, which gives the hook its convention and arguments.
template <ImportName name, Kind kind, class Function>
Watched watch(Library library) noexcept {
    return {library, name.text, hookFor<name, kind>(static_cast<Function>(nullptr)),
            &originalOf<name>};
}

using CAllocate = void*(__cdecl*)(std::size_t);
using CRelease = void(__cdecl*)(void*);
using CSizedRelease = void(__cdecl*)(void*, std::size_t);

const Watched* findWatched(const char* library, const char* name) {
    using enum Library;
    static const Watched list[] = {
        // The C runtime's allocator.
        watch<"malloc", Kind::Allocation, decltype(&std::malloc)>(CRuntime),
        watch<"calloc", Kind::Allocation, decltype(&std::calloc)>(CRuntime),
        watch<"realloc", Kind::Allocation, decltype(&std::realloc)>(CRuntime),
        watch<"free", Kind::Release, decltype(&std::free)>(CRuntime),
        watch<"_aligned_malloc", Kind::Allocation, decltype(&_aligned_malloc)>(CRuntime),
        watch<"_aligned_realloc", Kind::Allocation, decltype(&_aligned_realloc)>(CRuntime),
        watch<"_aligned_free", Kind::Release, decltype(&_aligned_free)>(CRuntime),
        watch<"_strdup", Kind::Allocation, decltype(&_strdup)>(CRuntime),
        watch<"strdup", Kind::Allocation, decltype(&_strdup)>(CRuntime),
        // operator new and delete, when the plug-in imports them from a C++ runtime library
        // rather than carrying its own (which calls malloc and free): the GNU and the
        // Microsoft names.
        watch<"_Znwj", Kind::Allocation, CAllocate>(CppRuntime),
        watch<"_Znaj", Kind::Allocation, CAllocate>(CppRuntime),
        watch<"_ZdlPv", Kind::Release, CRelease>(CppRuntime),
        watch<"_ZdaPv", Kind::Release, CRelease>(CppRuntime),
        watch<"_ZdlPvj", Kind::Release, CSizedRelease>(CppRuntime),
        watch<"_ZdaPvj", Kind::Release, CSizedRelease>(CppRuntime),
        watch<"??2@YAPAXI@Z", Kind::Allocation, CAllocate>(CppRuntime),
        watch<"??_U@YAPAXI@Z", Kind::Allocation, CAllocate>(CppRuntime),
        watch<"??3@YAXPAX@Z", Kind::Release, CRelease>(CppRuntime),
        watch<"??_V@YAXPAX@Z", Kind::Release, CRelease>(CppRuntime),
        // The kernel's heaps and memory map.
        watch<"HeapAlloc", Kind::Allocation, decltype(&HeapAlloc)>(Kernel),
        watch<"HeapReAlloc", Kind::Allocation, decltype(&HeapReAlloc)>(Kernel),
        watch<"HeapFree", Kind::Release, decltype(&HeapFree)>(Kernel),
        watch<"LocalAlloc", Kind::Allocation, decltype(&LocalAlloc)>(Kernel),
        watch<"GlobalAlloc", Kind::Allocation, decltype(&GlobalAlloc)>(Kernel),
        watch<"VirtualAlloc", Kind::Mapping, decltype(&VirtualAlloc)>(Kernel),
        watch<"VirtualFree", Kind::Mapping, decltype(&VirtualFree)>(Kernel),
        watch<"VirtualProtect", Kind::Mapping, decltype(&VirtualProtect)>(Kernel),
        // Locks, one-time initialisation (which waits for the thread that runs it), and the
        // tries that return at once.
        watch<"EnterCriticalSection", Kind::Lock, decltype(&EnterCriticalSection)>(Kernel),
        watch<"TryEnterCriticalSection", Kind::Try, decltype(&TryEnterCriticalSection)>(Kernel),
        watch<"AcquireSRWLockExclusive", Kind::Lock, decltype(&AcquireSRWLockExclusive)>(Kernel),
        watch<"AcquireSRWLockShared", Kind::Lock, decltype(&AcquireSRWLockShared)>(Kernel),
        watch<"TryAcquireSRWLockExclusive", Kind::Try, decltype(&TryAcquireSRWLockExclusive)>(
            Kernel),
        watch<"TryAcquireSRWLockShared", Kind::Try, decltype(&TryAcquireSRWLockShared)>(Kernel),
        watch<"InitOnceExecuteOnce", Kind::Lock, decltype(&InitOnceExecuteOnce)>(Kernel),
        watch<"InitOnceBeginInitialize", Kind::Lock, decltype(&InitOnceBeginInitialize)>(Kernel),
        // Waits.
        watch<"WaitForSingleObject", Kind::Wait, decltype(&WaitForSingleObject)>(Kernel),
        watch<"WaitForSingleObjectEx", Kind::Wait, decltype(&WaitForSingleObjectEx)>(Kernel),
        watch<"WaitForMultipleObjects", Kind::Wait, decltype(&WaitForMultipleObjects)>(Kernel),
        watch<"WaitForMultipleObjectsEx", Kind::Wait, decltype(&WaitForMultipleObjectsEx)>(Kernel),
        watch<"SleepConditionVariableCS", Kind::Wait, decltype(&SleepConditionVariableCS)>(Kernel),
        watch<"SleepConditionVariableSRW", Kind::Wait, decltype(&SleepConditionVariableSRW)>(
            Kernel),
        // Sleeps.
        watch<"Sleep", Kind::Sleep, decltype(&Sleep)>(Kernel),
        watch<"SleepEx", Kind::Sleep, decltype(&SleepEx)>(Kernel),
        watch<"SwitchToThread", Kind::Sleep, decltype(&SwitchToThread)>(Kernel),
        // File I/O.
        watch<"ReadFile", Kind::InputOutput, decltype(&ReadFile)>(Kernel),
        watch<"WriteFile", Kind::InputOutput, decltype(&WriteFile)>(Kernel),
        watch<"CreateFileA", Kind::InputOutput, decltype(&CreateFileA)>(Kernel),
        watch<"CreateFileW", Kind::InputOutput, decltype(&CreateFileW)>(Kernel),
    };
    const auto found = std::find_if(std::begin(list), std::end(list), [&](const Watched& entry) {
        return std::strcmp(entry.name, name) == 0 && isLibrary(library, entry.library);
    });
    return found == std::end(list) ? nullptr : found;
}

const IMAGE_NT_HEADERS32& headersOf(const unsigned char* base) noexcept {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return *reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
}

// The name under which a loaded library exports the function of `ordinal`; none when the
// function has only its ordinal.
const char* exportName(HMODULE library, WORD ordinal) noexcept {
    const auto* base = reinterpret_cast<const unsigned char*>(library);
    const IMAGE_DATA_DIRECTORY table =
        headersOf(base).OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (table.VirtualAddress == 0) {
        return nullptr;
    }
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + table.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    for (DWORD index = 0; index < exports->NumberOfNames; ++index) {
        if (exports->Base + ordinals[index] == ordinal) {
            return reinterpret_cast<const char*>(base + names[index]);
        }
    }
    return nullptr;
}

// The file name of a loaded library, without its folder; empty when unknown.
void libraryFileName(HMODULE library, char (&file)[MAX_PATH]) noexcept {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(library, path, MAX_PATH);
    file[0] = '\0';
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    const char* name = path;
    for (const char* at = path; *at != '\0'; ++at) {
        if (*at == '\\' || *at == '/') {
            name = at + 1;
        }
    }
    std::strcpy(file, name);
}

// The watched function that `address`, named `name` in `library`, is; the one whose hook
// takes its place. A second library's function of the same name keeps its own address,
// unwatched, rather than be sent to the first one's.
const Watched* watchedAs(const char* library, const char* name, void* address) noexcept {
    const Watched* watch = name != nullptr ? findWatched(library, name) : nullptr;
    if (watch == nullptr || address == nullptr || address == watch->hook) {
        return nullptr;
    }
    if (*watch->original == nullptr) {
        *watch->original = address;
    }
    return *watch->original == address ? watch : nullptr;
}

using LookUp = FARPROC(WINAPI*)(HMODULE, LPCSTR);
LookUp originalLookUp = nullptr;

// GetProcAddress as the plug-in sees it: a watched function comes back as its hook, whether
// asked for by name or by ordinal.
[[gnu::force_align_arg_pointer]] FARPROC WINAPI lookUpHook(HMODULE library, LPCSTR name) {
    const FARPROC found = originalLookUp(library, name);
    if (found == nullptr) {
        return found;
    }
    const bool byOrdinal = (reinterpret_cast<uintptr_t>(name) >> 16) == 0;
    const char* exported =
        byOrdinal ? exportName(library, static_cast<WORD>(reinterpret_cast<uintptr_t>(name)))
                  : name;
    char file[MAX_PATH];
    libraryFileName(library, file);
    const Watched* watch = watchedAs(file, exported, reinterpret_cast<void*>(found));
    return watch == nullptr ? found : reinterpret_cast<FARPROC>(watch->hook);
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

// The entry's hook, for the function `name` of `library` that it holds; none when it is not
// watched. GetProcAddress is the watch's own.
void* hookOfEntry(const char* library, const char* name, void* address) noexcept {
    if (name != nullptr && std::strcmp(name, "GetProcAddress") == 0 &&
        isLibrary(library, Library::Kernel)) {
        if (address == reinterpret_cast<void*>(&lookUpHook)) {
            return nullptr;
        }
        originalLookUp = reinterpret_cast<LookUp>(address);
        return reinterpret_cast<void*>(&lookUpHook);
    }
    const Watched* watch = watchedAs(library, name, address);
    return watch == nullptr ? nullptr : watch->hook;
}

bool patchImports(HMODULE module) noexcept {
    auto* base = reinterpret_cast<unsigned char*>(module);
    const IMAGE_DATA_DIRECTORY table =
        headersOf(base).OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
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
        const char* file = reinterpret_cast<const char*>(base + library->Name);
        const HMODULE imported = GetModuleHandleA(file);
        const auto* names =
            reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + library->OriginalFirstThunk);
        auto** addresses = reinterpret_cast<void**>(base + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            // An import by ordinal is known by the name its library exports it under.
            const char* name = nullptr;
            if (IMAGE_SNAP_BY_ORDINAL32(names->u1.Ordinal)) {
                name = imported == nullptr
                           ? nullptr
                           : exportName(imported,
                                        static_cast<WORD>(IMAGE_ORDINAL32(names->u1.Ordinal)));
            } else {
                name = reinterpret_cast<const char*>(
                    reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)
                        ->Name);
            }
            if (void* hook = hookOfEntry(file, name, *addresses)) {
                patched = patch(addresses, hook) && patched;
            } else if (const Watched* watch = name != nullptr ? findWatched(file, name) : nullptr;
                       watch != nullptr && *addresses != watch->hook) {
                patched = false;  // another library's function of a watched name: unwatched
            }
        }
    }
    return patched;
}

}  // namespace

bool watchImportsOf(const std::string& path) noexcept {
    try {
        // The library is loaded already: this finds it, and the reference is given back. Its
        // name is UTF-8 and may hold letters the ANSI code page has not.
        HMODULE module = LoadLibraryW(windowsLoaderPath(path).c_str());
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

const char* unwatchedReason() noexcept {
    return "the plug-in's import table could not be watched: the library was not found loaded, "
           "an entry could not be patched, or a watched name is bound to another library's "
           "function";
}

}  // namespace kx::host::realtime
