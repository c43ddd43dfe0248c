#include "host/validate/split_pair.h"

#include "host/describe/processing_pins.h"
#include "split/interface_codes.h"

namespace kx::host::validate {

std::string describeEvent(const ProcessEvent& event) {
    return "{time " + std::to_string(event.time) + ", type " + std::to_string(event.type) + ", a " +
           std::to_string(event.a) + ", b " + std::to_string(event.b) + ", target " +
           std::to_string(event.target) + "}";
}

SplitPair::SplitPair(Session& session, const SplitPlugin& plugin) : session_(session) {
    processor_ = session_.call("makeModule", "makeModule(0, 1)",
                               [&] { return std::make_unique<SplitProcessor>(plugin); });
    descriptors_ = session_.call("processing dispatch 6", "describe every pin",
                                 [&] { return processor_->describePins(); });
    store_ = SplitPinStore(descriptors_);
    for (const std::optional<int32_t>& position : processingPins(descriptors_)) {
        if (position) {
            positions_.push_back(*position);
        }
    }
    editor_ = session_.call("makeModule", "makeModule(0, 2)",
                            [&] { return std::make_unique<SplitEditor>(plugin, store_); });
}

SplitPair::~SplitPair() {
    // The editor first: it is made on the store, which goes after it.
    editor_.reset();
    processor_.reset();
}

void SplitPair::open() {
    openProcessor();
    openEditor();
}

void SplitPair::openProcessor() {
    session_.call("processing dispatch 0", "processing dispatch(0)", [&] { processor_->open(); });
}

void SplitPair::openEditor() {
    session_.call("editor dispatch 0", "editor dispatch(0, a 1)", [&] { editor_->open(true); });
}

void SplitPair::closeEditor() {
    if (!editor_->closed()) {
        session_.call("editor dispatch 1", "editor dispatch(1)", [&] { editor_->close(); });
    }
}

void SplitPair::close() {
    closeEditor();
    if (!processor_->closed()) {
        session_.call("processing dispatch 1", "processing dispatch(1)",
                      [&] { processor_->close(); });
    }
}

void SplitPair::userSets(int32_t pin, int32_t word) {
    store_.setWord(pin, word);
    session_.call("editor dispatch 7", "editor dispatch(7, a " + std::to_string(pin) + ")",
                  [&] { editor_->notifyPinChange(pin); });
}

void SplitPair::userSetsText(int32_t pin, const std::string& text) {
    store_.setText(pin, text);
    session_.call("editor dispatch 7", "editor dispatch(7, a " + std::to_string(pin) + ")",
                  [&] { editor_->notifyPinChange(pin); });
}

void SplitPair::sendEvent(const ProcessEvent& event) {
    session_.call("event entry", "event entry(" + describeEvent(event) + ")",
                  [&] { processor_->sendEvent(event); });
}

void SplitPair::process(int32_t count) {
    session_.call("processing dispatch 3",
                  "processing dispatch(3, b " + std::to_string(count) + ")",
                  [&] { processor_->setBlockSize(count); });
    session_.call("process entry", "process(" + std::to_string(count) + ")",
                  [&] { processor_->process(count); });
}

}  // namespace kx::host::validate
