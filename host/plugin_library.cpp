#include "host/plugin_library.h"

#include <dlfcn.h>

#include <utility>

#include "host/host_error.h"
#include "host/load_failure.h"

namespace kx::host {

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
    // A path without a slash would make the loader search its library path instead of
    // opening the file the caller named.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        // The loader's message is read at once, on the thread that loaded.
        const char* reason = dlerror();  // NOLINT(concurrency-mt-unsafe)
        throw HostError(path + ": cannot load: " + loadFailure(path, reason));
    }
}

PluginLibrary::PluginLibrary(PluginLibrary&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, nullptr)) {}

PluginLibrary& PluginLibrary::operator=(PluginLibrary&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
        path_ = std::move(other.path_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

PluginLibrary::~PluginLibrary() {
    if (handle_ != nullptr) {
        dlclose(handle_);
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
