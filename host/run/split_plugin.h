#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/host_callback.h"
#include "common/module_properties.h"
#include "host/run/plugin_library.h"
#include "split/split_entries.h"

namespace kx::host {

// A split-interface plug-in library, loaded and with both its entries found.
class SplitPlugin {
public:
    // Throws HostError naming the file when it does not load or lacks either entry.
    explicit SplitPlugin(const std::string& path);
    // The same on a library that is loaded already.
    explicit SplitPlugin(std::shared_ptr<const PluginLibrary> library);

    // The entries, called exactly as given. Throw HostError when the library lets an
    // exception out.
    int32_t getModuleProperties(int32_t index, ModuleProperties* properties) const;
    void* makeModule(int32_t index, int32_t kind, HostCallback callback, uint32_t hostData) const;

    // The description of module `index`; throws HostError when the library refuses it.
    ModuleProperties properties(int32_t index = 0) const;

    const std::string& path() const noexcept { return library_->path(); }
    const std::string& file() const noexcept { return library_->file(); }
    // The loaded library; every object holds it too, so that it stays loaded until the last
    // object made from it is gone.
    const std::shared_ptr<const PluginLibrary>& library() const noexcept { return library_; }

private:
    std::shared_ptr<const PluginLibrary> library_;
    GetModulePropertiesEntry getModuleProperties_;
    MakeModuleEntry makeModule_;
};

// How the object is made: which module of the library, the host's value for its record,
// and whether it gets the host's callback at all.
struct SplitObjectOptions {
    int32_t moduleIndex = 0;
    uint32_t hostData = 0;
    bool withCallback = true;
};

}  // namespace kx::host
