#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/run/split_host.h"
#include "host/validate/session.h"

namespace kx::host::validate {

// One split instance for the checks that drive several at once or watch what one does with
// its pins: both objects made in the host's order, every call of the plug-in through the
// session.
class SplitPair {
public:
    SplitPair(Session& session, const SplitPlugin& plugin);
    SplitPair(const SplitPair&) = delete;
    SplitPair& operator=(const SplitPair&) = delete;
    ~SplitPair();

    // Opens the processing object, then the editor object (restoring from the pins).
    void open();
    void openProcessor();
    void openEditor();
    // Closes the editor object, then the processing object.
    void close();
    void closeEditor();
    // A user sets a pin to a 32-bit value (a float's bits, 1 or 0), or a text pin's text; the
    // editor is told.
    void userSets(int32_t pin, int32_t word);
    void userSetsText(int32_t pin, const std::string& text);
    void sendEvent(const ProcessEvent& event);
    void process(int32_t count);

    SplitProcessor& processor() noexcept { return *processor_; }
    SplitEditor& editor() noexcept { return *editor_; }
    SplitPinStore& store() noexcept { return store_; }
    const std::vector<PinDescriptor>& descriptors() const noexcept { return descriptors_; }
    // The positions of the processing side's pins, in descriptor order.
    const std::vector<int32_t>& positions() const noexcept { return positions_; }

private:
    Session& session_;
    std::unique_ptr<SplitProcessor> processor_;
    SplitPinStore store_;
    std::unique_ptr<SplitEditor> editor_;
    std::vector<PinDescriptor> descriptors_;
    std::vector<int32_t> positions_;
};

std::string describeEvent(const ProcessEvent& event);

}  // namespace kx::host::validate
