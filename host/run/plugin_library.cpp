#include "host/run/plugin_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <utility>

#include "host/run/file_path.h"
#include "host/run/host_error.h"
#include "host/run/load_failure.h"
#include "host/run/plugin_calls.h"

namespace kx::host {

namespace {

// An empty name would reach the loader as the current folder, and the message would name
// no file at all.
const std::string& namedPath(const std::string& path) {
    if (path.empty()) {
        throw HostError("no plug-in named: the file name is empty");
    }
    return path;
}

#if defined(_WIN32)

// The system's text for the loader's error, without its line break. The loader ends the
// loading of a library whose own code faults while it loads, and says only that memory was
// out of reach: the fault is named as the other entries' faults are.
std::string loaderErrorText(DWORD code) {
    if (code == ERROR_NOACCESS) {
        return "it crashed (access violation) while it was loaded";
    }
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length != 0 && text != nullptr ? std::string(text, length)
                                                         : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
}

// Loading runs the library's initialisers: its own code, marked as the plug-in's `file`.
void* openLibrary(const std::string& path, const std::string& fileName) {
    const std::wstring wide = windowsLoaderPath(path).wstring();
    HMODULE module = callPlugin(fileName, PluginEntry::Load, -1, -1,
                                [&wide] { return LoadLibraryW(wide.c_str()); });
    if (module == nullptr) {
        const std::string reason = loaderErrorText(GetLastError());
        throw HostError(path + ": cannot load: " + loadFailure(path, reason.c_str()));
    }
    return reinterpret_cast<void*>(module);
}

void closeLibrary(void* handle) noexcept { FreeLibrary(static_cast<HMODULE>(handle)); }

void* findExport(void* handle, const char* name) noexcept {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void* findOrdinal(void* handle, int ordinal) noexcept {
    // An ordinal travels in the low word of the name argument.
    const auto* byOrdinal =
        reinterpret_cast<const char*>(static_cast<ULONG_PTR>(static_cast<WORD>(ordinal)));
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), byOrdinal));
}

#else

// Loading runs the library's initialisers: its own code, marked as the plug-in's `file`.
void* openLibrary(const std::string& path, const std::string& fileName) {
    // A path without a slash would make the loader search its library path instead of
    // opening the file the caller named.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = callPlugin(fileName, PluginEntry::Load, -1, -1,
                              [&file] { return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL); });
    if (handle == nullptr) {
        // The loader's message is read at once, on the thread that loaded.
        const char* reason = dlerror();  // NOLINT(concurrency-mt-unsafe)
        throw HostError(path + ": cannot load: " + loadFailure(path, reason));
    }
    return handle;
}

void closeLibrary(void* handle) noexcept { dlclose(handle); }

// dlsym on a handle searches that library and its dependencies, never the host program:
// the host's own `main` cannot stand in for a plug-in's.
void* findExport(void* handle, const char* name) noexcept { return dlsym(handle, name); }

#endif

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path)
    : path_(namedPath(path)), file_(pluginFileName(path)), handle_(openLibrary(path, file_)) {}

PluginLibrary::PluginLibrary(PluginLibrary&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::move(other.file_)),
      handle_(std::exchange(other.handle_, nullptr)) {}

PluginLibrary& PluginLibrary::operator=(PluginLibrary&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        file_ = std::move(other.file_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

PluginLibrary::~PluginLibrary() { close(); }

void PluginLibrary::close() noexcept {
    if (handle_ != nullptr) {
        const PluginCall call(file_, PluginEntry::Unload);
        closeLibrary(std::exchange(handle_, nullptr));
    }
}

void* PluginLibrary::symbol(const char* name) const noexcept {
    return handle_ != nullptr ? findExport(handle_, name) : nullptr;
}

void* PluginLibrary::requireSymbol(const char* name) const {
    void* address = symbol(name);
    if (address == nullptr) {
        throw HostError(path_ + ": no exported entry '" + name + "'");
    }
    return address;
}

void* PluginLibrary::requireEntry(const char* name, [[maybe_unused]] int ordinal) const {
#if defined(_WIN32)
    // The host calls the entry by its number; the name is what the number must stand for.
    void* address = handle_ != nullptr ? findOrdinal(handle_, ordinal) : nullptr;
    if (address == nullptr) {
        throw HostError(path_ + ": no export at ordinal " + std::to_string(ordinal) +
                        " (the entry '" + name + "')");
    }
    if (address != requireSymbol(name)) {
        throw HostError(path_ + ": the export at ordinal " + std::to_string(ordinal) +
                        " is not the entry '" + name + "'");
    }
    return address;
#else
    return requireSymbol(name);
#endif
}

std::shared_ptr<const PluginLibrary> loadLibrary(const std::string& path) {
    return std::make_shared<const PluginLibrary>(path);
}

}  // namespace kx::host
