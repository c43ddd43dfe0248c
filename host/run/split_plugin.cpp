#include "host/run/split_plugin.h"

#include <utility>

#include "host/run/host_error.h"
#include "host/run/plugin_calls.h"

namespace kx::host {

SplitPlugin::SplitPlugin(const std::string& path) : SplitPlugin(loadLibrary(path)) {}

SplitPlugin::SplitPlugin(std::shared_ptr<const PluginLibrary> library)
    : library_(std::move(library)),
      getModuleProperties_(reinterpret_cast<GetModulePropertiesEntry>(
          library_->requireEntry("getModuleProperties", GetModulePropertiesOrdinal))),
      makeModule_(reinterpret_cast<MakeModuleEntry>(
          library_->requireEntry("makeModule", MakeModuleOrdinal))) {}

int32_t SplitPlugin::getModuleProperties(int32_t index, ModuleProperties* properties) const {
    return callPlugin(file(), PluginEntry::GetModuleProperties, -1, -1,
                      [&] { return getModuleProperties_(index, properties); });
}

void* SplitPlugin::makeModule(int32_t index, int32_t kind, HostCallback callback,
                              uint32_t hostData) const {
    return callPlugin(file(), PluginEntry::MakeModule, -1, -1,
                      [&] { return makeModule_(index, kind, callback, hostData); });
}

ModuleProperties SplitPlugin::properties(int32_t index) const {
    ModuleProperties properties{};
    if (getModuleProperties(index, &properties) == 0) {
        throw HostError(path() + ": no module " + std::to_string(index));
    }
    return properties;
}

}  // namespace kx::host
