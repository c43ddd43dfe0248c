#include "host/plugin_library.h"

#include <dlfcn.h>

#include <utility>

#include "host/host_error.h"
#include "host/load_failure.h"
#include "host/plugin_calls.h"

namespace kx::host {

PluginLibrary::PluginLibrary(const std::string& path) : path_(path), file_(pluginFileName(path)) {
    // A path without a slash would make the loader search its library path instead of
    // opening the file the caller named.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // Loading runs the library's initialisers: its own code.
    handle_ = callPlugin(file_, PluginEntry::Load, -1, -1,
                         [&file] { return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL); });
    if (handle_ == nullptr) {
        // The loader's message is read at once, on the thread that loaded.
        const char* reason = dlerror();  // NOLINT(concurrency-mt-unsafe)
        throw HostError(path + ": cannot load: " + loadFailure(path, reason));
    }
}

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
        dlclose(handle_);
        handle_ = nullptr;
    }
}

void* PluginLibrary::symbol(const char* name) const noexcept {
    // dlsym on a handle searches that library and its dependencies, never the host program:
    // the host's own `main` cannot stand in for a plug-in's.
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

void* PluginLibrary::requireSymbol(const char* name) const {
    void* address = symbol(name);
    if (address == nullptr) {
        throw HostError(path_ + ": no exported entry '" + name + "'");
    }
    return address;
}

}  // namespace kx::host
