#include "host/describe/plugin_description.h"

#include "common/module_properties.h"
#include "host/describe/processing_pins.h"
#include "host/run/host_error.h"
#include "host/run/pin_walk.h"
#include "host/run/single_part_host.h"
#include "host/run/split_host.h"

namespace kx::host {
namespace {

std::optional<std::string> text(const char* value) {
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

PinDescription describePin(int32_t index, const PinDescriptor& descriptor) {
    PinDescription pin;
    pin.index = index;
    pin.name = descriptor.name != nullptr ? descriptor.name : "";
    pin.direction = descriptor.direction;
    pin.datatype = descriptor.datatype;
    pin.defaultValue = text(descriptor.defaultValue);
    pin.datatypeExtra = text(descriptor.datatypeExtra);
    pin.flags = descriptor.flags;
    return pin;
}

void describeSinglePart(const std::shared_ptr<const PluginLibrary>& library,
                        PluginDescription& description) {
    const SinglePartPlugin plugin(library);
    SinglePartInstance instance(plugin);
    ModuleProperties properties{};
    if (instance.moduleProperties(properties)) {
        description.name = text(properties.name);
        description.id = text(properties.id);
        description.about = text(properties.about);
    }
    const std::vector<PinDescriptor> descriptors =
        walkPins(description.path + ":", [&instance](int32_t index, PinDescriptor& descriptor) {
            return instance.pinDescriptor(index, descriptor);
        });
    for (std::size_t index = 0; index < descriptors.size(); ++index) {
        description.pins.push_back(describePin(static_cast<int32_t>(index), descriptors[index]));
    }
}

// Module 0 of a split library, as the host makes it: the description, then the processing
// object, which answers for the pins.
void describeSplit(const std::shared_ptr<const PluginLibrary>& library,
                   PluginDescription& description) {
    const SplitPlugin plugin(library);
    const ModuleProperties properties = plugin.properties(0);
    description.name = text(properties.name);
    description.id = text(properties.id);
    description.about = text(properties.about);
    description.interfaceVersion = properties.interfaceVersion;
    SplitProcessor processor(plugin);
    const std::vector<PinDescriptor>& descriptors = processor.describePins();
    const std::vector<std::optional<int32_t>> kept = processingPins(descriptors);
    for (std::size_t index = 0; index < descriptors.size(); ++index) {
        PinDescription pin = describePin(static_cast<int32_t>(index), descriptors[index]);
        pin.processingPin = kept[index];
        description.pins.push_back(pin);
    }
}

}  // namespace

const char* interfaceName(PluginInterface pluginInterface) {
    return pluginInterface == PluginInterface::SinglePart ? "single-part" : "split";
}

PluginInterface pluginInterface(const PluginLibrary& library) {
    if (library.symbol("main") != nullptr) {
        return PluginInterface::SinglePart;
    }
    const bool properties = library.symbol("getModuleProperties") != nullptr;
    const bool make = library.symbol("makeModule") != nullptr;
    if (properties && make) {
        return PluginInterface::Split;
    }
    // Half a split plug-in is named as such, with the entry it lacks.
    if (properties || make) {
        throw HostError(library.path() + ": exports '" +
                        (properties ? "getModuleProperties" : "makeModule") + "' but not '" +
                        (properties ? "makeModule" : "getModuleProperties") +
                        "'; a split plug-in exports both");
    }
    throw HostError(library.path() +
                    ": a library but not a plug-in: it exports neither 'main' (single-part) nor "
                    "'getModuleProperties' and 'makeModule' (split)");
}

PluginDescription describePlugin(const std::string& path) {
    return describePlugin(loadLibrary(path));
}

PluginDescription describePlugin(const std::shared_ptr<const PluginLibrary>& library) {
    PluginDescription description;
    description.path = library->path();
    description.pluginInterface = pluginInterface(*library);
    if (description.pluginInterface == PluginInterface::SinglePart) {
        describeSinglePart(library, description);
    } else {
        describeSplit(library, description);
    }
    return description;
}

}  // namespace kx::host
