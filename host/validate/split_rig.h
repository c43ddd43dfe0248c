#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/module_properties.h"
#include "common/pin_descriptor.h"
#include "host/probe/audio_path_watch.h"
#include "host/probe/guarded_records.h"
#include "host/probe/lent_walk.h"
#include "host/probe/misaligned_calls.h"
#include "host/run/split_host.h"
#include "host/validate/guarding.h"
#include "host/validate/service_texts.h"
#include "host/validate/session.h"
#include "host/validate/split_audio.h"
#include "host/validate/test_case.h"

namespace kx::host::validate {

// A dispatcher call as the log of recent calls shows it.
std::string callText(const char* side, int32_t opcode, int32_t a, int32_t b, intptr_t p, float f);

// Both objects of one instance under test, every call through the session.
class SplitRig {
public:
    SplitRig(Session& session, const std::string& path) : session_(session), plugin_(path) {}

    void make(Guarding guarding = Guarding::None) {
        dropEditor();
        processorProbes_ = {};
        processor_.reset();
        ModuleProperties properties{};
        // Guarded, the module fills the properties in a page that is unreadable once read.
        void* const lent = guarding == Guarding::HandedAndLent
                               ? lentProperties_.lend(sizeof properties, 0)
                               : nullptr;
        auto* const filled = lent != nullptr ? static_cast<ModuleProperties*>(lent) : &properties;
        session_.call("getModuleProperties", "getModuleProperties(0)",
                      [&] { return plugin_.getModuleProperties(0, filled); });
        properties = *filled;
        lentProperties_.takeBack();
        id_ = properties.id != nullptr && validText(properties.id) ? properties.id : "";
        processor_ = session_.call("makeModule", "makeModule(0, 1)",
                                   [&] { return std::make_unique<SplitProcessor>(plugin_); });
        processorProbes_.watch = std::make_unique<AudioPathWatch>(*processor_);
        if (guarding != Guarding::None) {
            processorProbes_.guarded = std::make_unique<GuardedRecords>(*processor_);
        }
        if (guarding == Guarding::HandedAndLent) {
            processorProbes_.lent = std::make_unique<LentWalk>(*processor_);
            processorProbes_.texts = std::make_unique<ServiceTexts>(*processor_);
        }
        const auto& pins = session_.call("processing dispatch 6", "describe every pin",
                                         [&] { return processor_->describePins(); });
        processorProbes_.audio = std::make_unique<SplitAudio>(session_, *processor_);
        store_ = SplitPinStore(pins);
        descriptors_ = pins;
        makeEditor(guarding);
    }

    void makeEditor(Guarding guarding = Guarding::None) {
        dropEditor();
        editor_ = session_.call("makeModule", "makeModule(0, 2)",
                                [&] { return std::make_unique<SplitEditor>(plugin_, store_); });
        if (guarding != Guarding::None) {
            editorProbes_.guarded = std::make_unique<GuardedRecords>(*editor_);
        }
        if (guarding == Guarding::HandedAndLent) {
            editorProbes_.texts = std::make_unique<ServiceTexts>(*editor_);
        }
    }

    // Every later entry call of both objects with the stack this many bytes past a 16-byte
    // boundary.
    void misalign(unsigned misalignment) {
        processorProbes_.misaligned = std::make_unique<MisalignedCalls>(*processor_, misalignment);
        editorProbes_.misaligned = std::make_unique<MisalignedCalls>(*editor_, misalignment);
    }

    int32_t processingDispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) {
        return session_.call("processing dispatch " + std::to_string(opcode),
                             callText("processing dispatch", opcode, a, b, p, f),
                             [&] { return processor_->dispatch(opcode, a, b, p, f); });
    }
    int32_t editorDispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) {
        return session_.call("editor dispatch " + std::to_string(opcode),
                             callText("editor dispatch", opcode, a, b, p, f),
                             [&] { return editor_->dispatch(opcode, a, b, p, f); });
    }
    void openProcessor() {
        session_.call("processing dispatch 0", "processing dispatch(0)",
                      [&] { processor_->open(); });
    }
    void openEditor(bool restore) {
        session_.call("editor dispatch 0",
                      std::string("editor dispatch(0, a ") + (restore ? "1" : "0") + ")",
                      [&] { editor_->open(restore); });
    }
    void process(int32_t count) {
        session_.call("process entry", "process(" + std::to_string(count) + ")", [&] {
            if (processor_->opened()) {
                processor_->process(count);
            } else if (auto entry = processor_->record()->process) {
                // The host would not call an object that is not open; the entry is called as
                // it stands, on the audio path all the same.
                const ProbeList::AudioPathCall audio(processor_->probes(), AudioEntry::Process);
                entry(processor_->record()->owner);
            }
        });
        if (processorProbes_.audio) {
            processorProbes_.audio->judge("process(" + std::to_string(count) + ")");
        }
    }
    void sendEvent(const ProcessEvent& event) {
        session_.call("event entry",
                      "event entry({time " + std::to_string(event.time) + ", type " +
                          std::to_string(event.type) + ", a " + std::to_string(event.a) + ", b " +
                          std::to_string(event.b) + ", target " + std::to_string(event.target) +
                          "})",
                      [&] {
                          // An open object gets the event as the host hands it over: guarded
                          // and misaligned as the rig is set; one not open through its entry
                          // as it stands.
                          if (processor_->opened()) {
                              processor_->sendEvent(event);
                              return;
                          }
                          ProcessEvent copy = event;
                          const ProbeList::AudioPathCall audio(processor_->probes(),
                                                               AudioEntry::EventDelivery);
                          processor_->record()->event(processor_->record()->owner, &copy);
                      });
    }
    void notify(int32_t pin) { editorDispatch(EditorOpcode::PinChange, pin, 0, 0, 0.0f); }
    void userSets(int32_t pin, float value) {
        store_.setFloat(pin, value);
        notify(pin);
    }
    // Fails the test when either object handed the host, in a service call, a text or an event
    // it cannot read (only with every record guarded); close() asks too.
    void judgeServiceTexts() {
        for (Probes* probes : {&processorProbes_, &editorProbes_}) {
            if (probes->texts) {
                probes->texts->judge(session_);
            }
        }
    }
    void close() {
        if (editor_ && !editor_->closed()) {
            editorDispatch(EditorOpcode::Close, 0, 0, 0, 0.0f);
        }
        if (processor_ && !processor_->closed()) {
            processingDispatch(ProcessOpcode::Close, 0, 0, 0, 0.0f);
        }
        judgeServiceTexts();
        dropEditor();
        processorProbes_ = {};
        processor_.reset();
    }

    const SplitPlugin& plugin() const noexcept { return plugin_; }
    SplitProcessor& processor() { return *processor_; }
    SplitEditor& editor() { return *editor_; }
    SplitPinStore& store() noexcept { return store_; }
    const std::vector<PinDescriptor>& descriptors() const noexcept { return descriptors_; }
    // Module 0's id as make() found it; empty when it gave none or no valid text.
    const std::string& moduleId() const noexcept { return id_; }

private:
    // The probes on one object: made after it, gone before it.
    struct Probes {
        std::unique_ptr<AudioPathWatch> watch;
        std::unique_ptr<GuardedRecords> guarded;
        std::unique_ptr<LentWalk> lent;  // on the processing object only
        std::unique_ptr<ServiceTexts> texts;
        std::unique_ptr<MisalignedCalls> misaligned;
        std::unique_ptr<SplitAudio> audio;  // on the processing object only
    };

    void dropEditor() {
        editorProbes_ = {};
        editor_.reset();
    }

    Session& session_;
    SplitPlugin plugin_;
    LentRecords lentProperties_;
    std::unique_ptr<SplitProcessor> processor_;
    Probes processorProbes_;
    SplitPinStore store_;
    std::unique_ptr<SplitEditor> editor_;
    Probes editorProbes_;
    std::vector<PinDescriptor> descriptors_;
    std::string id_;
};

// The usual life of an instance, as a host lives it, with `blocks` blocks processed.
void normalLife(Session& session, SplitRig& rig, int blocks);

// One event to the processing side: mostly to a pin, sometimes to any index or of an odd type.
void sendSomeEvent(Session& session, SplitRig& rig);

}  // namespace kx::host::validate
