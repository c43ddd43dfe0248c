#pragma once

#include <memory>
#include <string>

#include "common/boundary.h"
#include "common/host_callback.h"
#include "host/run/plugin_library.h"
#include "single_part/module_record.h"

namespace kx::host {

// A single-part plug-in library, loaded and with its `main` found.
class SinglePartPlugin {
public:
    using MainEntry = ModuleRecord*(KX_CDECL*)(HostCallback hostCallback);

    // Throws HostError naming the file when it does not load or exports no `main`.
    explicit SinglePartPlugin(const std::string& path);
    // The same on a library that is loaded already.
    explicit SinglePartPlugin(std::shared_ptr<const PluginLibrary> library);

    MainEntry mainEntry() const noexcept { return main_; }
    const std::string& path() const noexcept { return library_->path(); }
    // The library's file name, as reports name it.
    const std::string& file() const noexcept { return library_->file(); }
    // The loaded library; every instance holds it too, so that it stays loaded until the
    // last instance made from it is gone.
    const std::shared_ptr<const PluginLibrary>& library() const noexcept { return library_; }

private:
    std::shared_ptr<const PluginLibrary> library_;
    MainEntry main_;
};

}  // namespace kx::host
