// One call of the Windows system that the audio path must not make, chosen when the module is
// built: KX_CALLS_MALLOC, KX_CALLS_HEAP_ALLOC, KX_CALLS_ENTER_CRITICAL_SECTION,
// KX_CALLS_WAIT_FOR_SINGLE_OBJECT, KX_CALLS_SLEEP, KX_CALLS_WRITE_FILE; or
// KX_SOUND_TRIES_A_LOCK, a try that cannot block, which it may. Each goes through the
// module's import table, as a module author's does, and is in Windows XP SP3, as every
// plug-in's imports are (the SRW locks are not). KX_CALLS_SLEEP_FOUND_BY_NAME and
// KX_CALLS_HEAP_ALLOC_FOUND_BY_ORDINAL find their function with GetProcAddress instead, once,
// when the instance is made.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace kx::test {

#ifdef KX_CALLS_HEAP_ALLOC_FOUND_BY_ORDINAL
// The ordinal under which a loaded library exports `name`, read from its export table.
inline WORD exportOrdinal(HMODULE library, const char* name) noexcept {
    const auto* base = reinterpret_cast<const unsigned char*>(library);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY table =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + table.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    for (DWORD index = 0; index < exports->NumberOfNames; ++index) {
        if (std::strcmp(reinterpret_cast<const char*>(base + names[index]), name) == 0) {
            return static_cast<WORD>(exports->Base + ordinals[index]);
        }
    }
    return 0;
}
#endif

class WindowsCalls {
public:
    WindowsCalls() noexcept {
        InitializeCriticalSection(&section_);
        event_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        static_cast<void>(kernel);
#ifdef KX_CALLS_SLEEP_FOUND_BY_NAME
        sleep_ = reinterpret_cast<decltype(&Sleep)>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "Sleep")));
#endif
#ifdef KX_CALLS_HEAP_ALLOC_FOUND_BY_ORDINAL
        heapAlloc_ = reinterpret_cast<decltype(&HeapAlloc)>(reinterpret_cast<void*>(
            GetProcAddress(kernel, MAKEINTRESOURCEA(exportOrdinal(kernel, "HeapAlloc")))));
#endif
    }
    ~WindowsCalls() {
        DeleteCriticalSection(&section_);
        CloseHandle(event_);
    }
    WindowsCalls(const WindowsCalls&) = delete;
    WindowsCalls& operator=(const WindowsCalls&) = delete;

    void make() noexcept {
#if defined(KX_CALLS_MALLOC)
        kept_ = std::malloc(16);
        std::free(kept_);
#elif defined(KX_CALLS_HEAP_ALLOC)
        kept_ = HeapAlloc(GetProcessHeap(), 0, 16);
        HeapFree(GetProcessHeap(), 0, kept_);
#elif defined(KX_CALLS_ENTER_CRITICAL_SECTION)
        EnterCriticalSection(&section_);
        LeaveCriticalSection(&section_);
#elif defined(KX_CALLS_WAIT_FOR_SINGLE_OBJECT)
        static_cast<void>(WaitForSingleObject(event_, 0));
#elif defined(KX_CALLS_SLEEP)
        Sleep(0);
#elif defined(KX_CALLS_WRITE_FILE)
        DWORD written = 0;
        static_cast<void>(WriteFile(GetStdHandle(STD_ERROR_HANDLE), "", 0, &written, nullptr));
#elif defined(KX_CALLS_SLEEP_FOUND_BY_NAME)
        if (sleep_ != nullptr) {
            sleep_(0);
        }
#elif defined(KX_CALLS_HEAP_ALLOC_FOUND_BY_ORDINAL)
        if (heapAlloc_ != nullptr) {
            kept_ = heapAlloc_(GetProcessHeap(), 0, 16);
            HeapFree(GetProcessHeap(), 0, kept_);
        }
#elif defined(KX_SOUND_TRIES_A_LOCK)
        if (TryEnterCriticalSection(&section_) != 0) {
            LeaveCriticalSection(&section_);
        }
#endif
    }

private:
    CRITICAL_SECTION section_{};
    HANDLE event_ = nullptr;
    void* volatile kept_ = nullptr;
    decltype(&Sleep) sleep_ = nullptr;
    decltype(&HeapAlloc) heapAlloc_ = nullptr;
};

}  // namespace kx::test
