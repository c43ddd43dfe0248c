#include "host/run/single_part_plugin.h"

#include <utility>

namespace kx::host {

SinglePartPlugin::SinglePartPlugin(const std::string& path) : SinglePartPlugin(loadLibrary(path)) {}

SinglePartPlugin::SinglePartPlugin(std::shared_ptr<const PluginLibrary> library)
    : library_(std::move(library)),
      main_(reinterpret_cast<MainEntry>(library_->requireSymbol("main"))) {}

}  // namespace kx::host
