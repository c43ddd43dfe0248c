#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tools/kxhost/system_files.h"
#include "tools/kxhost/windows_text.h"

namespace kx::tool {
namespace {

// A render that crashed in this process still holds its files open: the cut and the rename
// share them with those handles.
constexpr DWORD AnyShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

int32_t thisProcess() noexcept { return static_cast<int32_t>(GetCurrentProcessId()); }

bool processEnded(int32_t process) noexcept {
    HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process));
    if (handle == nullptr) {
        // A process that runs but is not ours to open is not taken for ended.
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    const bool ended = WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    CloseHandle(handle);
    return ended;
}

int putInPlace(const char* staged, uint64_t whole, const char* target) noexcept {
    try {
        const std::wstring from = wideText(staged);
        const std::wstring to = wideText(target);
        HANDLE file = CreateFileW(from.c_str(), GENERIC_WRITE, AnyShare, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return errnoOf(GetLastError());
        }
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(whole);
        const bool cut =
            SetFilePointerEx(file, end, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(file) != 0;
        const DWORD cutError = GetLastError();
        CloseHandle(file);
        if (!cut) {
            return errnoOf(cutError);
        }
        // Windows' rename refuses a name that exists; this one replaces it as POSIX's does.
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
            return errnoOf(GetLastError());
        }
        return 0;
    } catch (...) {
        return ENOMEM;
    }
}

std::string_view libraryMagic() noexcept { return "MZ"; }

char folderListSeparator() noexcept { return ';'; }

// Where the installed SDK puts the plug-ins: lib\karvex, beside the bin folder of kxhost.exe
// (found where the program is, not where it was built for).
std::string installedPluginFolder() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) >=
           path.size()) {
        path.resize(path.size() * 2);
    }
    path.resize(length);
    return narrowText(
        (std::filesystem::path(path).parent_path().parent_path() / L"lib" / L"karvex").wstring());
}

}  // namespace kx::tool
