#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/host_callback.h"
#include "common/module_properties.h"
#include "common/pin_descriptor.h"
#include "host/run/call_log.h"
#include "host/run/guarded_page.h"
#include "host/run/plugin_library.h"
#include "host/run/split_pin_store.h"
#include "split/editor_record.h"
#include "split/process_record.h"
#include "split/split_entries.h"

namespace kx::host {

// A split-interface plug-in library, loaded and with both its entries found.
class SplitPlugin {
public:
    // Throws HostError naming the file when it does not load or lacks either entry.
    explicit SplitPlugin(const std::string& path);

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

// Fixed answers that take the place of the host's own results for chosen services of one
// object. What the service does besides answering (a copy, a write) still happens.
class ServiceAnswers {
public:
    // Throws HostError for an opcode outside 0 to 31.
    void set(int32_t service, int32_t answer);
    void clear(int32_t service) noexcept;
    int32_t apply(int32_t service, int32_t ownAnswer) const noexcept;

private:
    std::array<std::optional<int32_t>, 32> answers_{};
};

// How the object is made: which module of the library, the host's value for its record,
// and whether it gets the host's callback at all.
struct SplitObjectOptions {
    int32_t moduleIndex = 0;
    uint32_t hostData = 0;
    bool withCallback = true;
};

// One processing-side object, driven as the host drives it: the host answers its services
// (and logs every one), keeps the sample clock and the pins' audio buffers, copies the
// events the object sends and hands them back at their time, and calls the process entry
// once per block. One thread drives an object at a time.
class SplitProcessor {
public:
    // Makes the object (makeModule, kind 1); throws HostError when the library answers null.
    explicit SplitProcessor(const SplitPlugin& plugin, const SplitObjectOptions& options = {});
    SplitProcessor(const SplitProcessor&) = delete;
    SplitProcessor& operator=(const SplitProcessor&) = delete;
    // Closes the object unless that was done.
    ~SplitProcessor();

    // The record address as makeModule returned it; null once closed.
    ProcessRecord* record() const noexcept { return record_; }
    bool closed() const noexcept { return record_ == nullptr; }
    bool opened() const noexcept { return opened_; }

    // One dispatcher call. Close (1) through here ends the object as close() does.
    int32_t dispatch(int32_t opcode, int32_t a = 0, int32_t b = 0, intptr_t p = 0, float f = 0.0f);
    bool pinDescriptor(int32_t index, PinDescriptor& descriptor);
    // Every descriptor, asked for one index at a time until the object answers false (once).
    const std::vector<PinDescriptor>& describePins();
    void setSampleRate(float sampleRate);
    void setBlockSize(int32_t blockSize);
    // Describes the pins, then opens the object (opcode 0).
    void open();
    void close();
    // Opcode 13: the library's record naming this object's process binding.
    const ProcessBindingInfo& bindingInfo();

    // One block of `count` samples: first every event the object sent that falls before the
    // block's end goes back through the event entry, in time order, with the host's clock at
    // the event's time; then the process entry that the record holds now is called (none
    // when it is null); then the clock moves on by `count`.
    void process(int32_t count);
    // Hands an event to the object through its event entry at once, as the host does when a
    // pin changes.
    void sendEvent(const ProcessEvent& event);
    // The events the object sent that have not been handed back yet.
    const std::vector<ProcessEvent>& pendingEvents() const noexcept { return pending_; }

    // The buffer that service 7 gave for a pin position: block-size floats; empty when the
    // object asked for none there.
    std::span<float> audioBuffer(int32_t position) noexcept;

    // The host's sample clock: the time of the next block's first sample.
    uint32_t sampleClock() const noexcept { return clock_; }
    void setSampleClock(uint32_t clock) noexcept { clock_ = clock; }
    // The pin count of service 14; by default the number of descriptors.
    void setReportedPinCount(int32_t count) noexcept { reportedPinCount_ = count; }
    // How often the object said its process entry changed (service 22).
    int32_t processChanges() const noexcept { return processChanges_; }
    // With true, every event handed to the object ends where the readable memory ends.
    void setGuardedRecords(bool guarded);
    // Every later entry call made with the stack pointer this many bytes (0, 4, 8 or 12)
    // past a 16-byte boundary.
    void setMisalignment(unsigned misalignment) noexcept { misalignment_ = misalignment; }

    ServiceAnswers& answers() noexcept { return answers_; }
    CallLog& log() noexcept { return log_; }
    const CallLog& log() const noexcept { return log_; }

    // Answers one service call of the object; called through the host's callback.
    int32_t answer(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept;

private:
    void requireOpen(const char* what) const;
    int32_t ownAnswer(int32_t opcode, int32_t a, intptr_t p) noexcept;
    void deliverDueEvents(int32_t count);
    void deliver(const ProcessEvent& event);

    // Declared first, so that it is released last, after the object is closed.
    std::shared_ptr<const PluginLibrary> library_;
    ProcessRecord* record_ = nullptr;
    bool opened_ = false;
    bool described_ = false;
    std::vector<PinDescriptor> pins_;
    std::map<int32_t, std::vector<float>> buffers_;
    std::vector<ProcessEvent> pending_;
    ServiceAnswers answers_;
    CallLog log_;
    uint32_t clock_ = 0;
    uint32_t bufferClock_ = 0;
    int32_t blockSize_ = 1024;
    int32_t reportedPinCount_ = -1;
    int32_t processChanges_ = 0;
    std::unique_ptr<GuardedPage> eventPage_;
    unsigned misalignment_ = 0;
    std::string file_;  // the library's file name, for reports of its failures
};

// Whether the host sends the editor a pin-change notice for a pin that the module itself
// writes (service 15), at once and from inside the write: never, for every write, or only
// when the write changed the pin's value.
enum class WriteEcho { Off, Every, OnChange };

// One editor-side object, driven as the host drives it: it reads and writes the pins that
// the host keeps in a pin store, the host answers its services and logs every one, and a
// user's change of a pin reaches it as a pin-change notice (opcode 7).
class SplitEditor {
public:
    // Makes the object (makeModule, kind 2) on the given store, which must outlive it;
    // throws HostError when the library answers null.
    SplitEditor(const SplitPlugin& plugin, SplitPinStore& pins,
                const SplitObjectOptions& options = {});
    SplitEditor(const SplitEditor&) = delete;
    SplitEditor& operator=(const SplitEditor&) = delete;
    ~SplitEditor();

    EditorRecord* record() const noexcept { return record_; }
    bool closed() const noexcept { return record_ == nullptr; }

    int32_t dispatch(int32_t opcode, int32_t a = 0, int32_t b = 0, intptr_t p = 0, float f = 0.0f);
    // Opcode 0 with a = 1 to restore from the pins, a = 0 to start afresh.
    void open(bool restoreFromPins);
    void close();

    // The host's notice that pin `index` changed (opcode 7).
    void notifyPinChange(int32_t index);
    // A user sets a pin: the store takes the value, then the object gets the notice.
    void userSetFloat(int32_t index, float value);
    void userSetBool(int32_t index, bool value);
    // A user presses a switch: a float pin at 0.5 or more goes to 0.0, any other value to
    // 1.0 (a boolean pin flips); then the notice.
    void press(int32_t index);

    void setWriteEcho(WriteEcho echo) noexcept { echo_ = echo; }
    // The notices sent from inside the object's own writes.
    int32_t echoedNotices() const noexcept { return echoed_; }
    // With false, the second service 17 call fills all the room it is given with text and
    // writes no terminator.
    void setWideTextTerminated(bool terminated) noexcept { wideTerminated_ = terminated; }
    // With true, the narrow text that service 7 answers with ends, terminator included,
    // where the readable memory ends.
    void setGuardedTexts(bool guarded);
    // Every later dispatcher call made with the stack this many bytes past a 16-byte boundary.
    void setMisalignment(unsigned misalignment) noexcept { misalignment_ = misalignment; }

    SplitPinStore& pins() noexcept { return pins_; }
    ServiceAnswers& answers() noexcept { return answers_; }
    CallLog& log() noexcept { return log_; }
    const CallLog& log() const noexcept { return log_; }

    int32_t answer(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept;

private:
    int32_t ownAnswer(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept;
    int32_t writeWideText(int32_t index, int32_t room, intptr_t p) const noexcept;
    void echo(int32_t index) noexcept;
    intptr_t narrowText(int32_t index) noexcept;

    // Declared first, so that it is released last, after the object is closed.
    std::shared_ptr<const PluginLibrary> library_;
    EditorRecord* record_ = nullptr;
    SplitPinStore& pins_;
    ServiceAnswers answers_;
    CallLog log_;
    WriteEcho echo_ = WriteEcho::Off;
    int32_t echoed_ = 0;
    int32_t echoDepth_ = 0;
    int32_t echoPin_ = -1;  // the pin whose write is to be echoed once it is logged
    bool wideTerminated_ = true;
    std::unique_ptr<GuardedPage> textPage_;
    unsigned misalignment_ = 0;
    std::string file_;
};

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
