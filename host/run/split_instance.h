#pragma once

#include <cstdint>

#include "common/module_properties.h"
#include "host/run/split_editor.h"
#include "host/run/split_pin_store.h"
#include "host/run/split_plugin.h"
#include "host/run/split_processor.h"

namespace kx::host {

// One module instance with both its objects, made in the host's order: the module's
// description, then the processing object, its pin descriptors (which size the pin store),
// then the editor object.
class SplitInstance {
public:
    explicit SplitInstance(const SplitPlugin& plugin, int32_t moduleIndex = 0);

    // Opens the processing object, then the editor object.
    void open(bool restoreFromPins);

    const ModuleProperties& properties() const noexcept { return properties_; }
    SplitProcessor& processor() noexcept { return processor_; }
    SplitEditor& editor() noexcept { return editor_; }
    SplitPinStore& pins() noexcept { return pins_; }

private:
    ModuleProperties properties_;
    SplitProcessor processor_;
    SplitPinStore pins_;
    SplitEditor editor_;
};

}  // namespace kx::host
