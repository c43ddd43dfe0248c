#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/run/call_log.h"
#include "host/run/plugin_library.h"
#include "host/run/probe_list.h"
#include "host/run/record_handle.h"
#include "host/run/split_pin_store.h"
#include "host/run/split_plugin.h"
#include "split/editor_record.h"

namespace kx::host {

// Whether the host sends the editor a pin-change notice for a pin that the module itself
// writes (service 15), at once and from inside the write: never, for every write, or only
// when the write changed the pin's value.
enum class WriteEcho { Off, Every, OnChange };

// One editor-side object, driven as the host drives it: it reads and writes the pins that
// the host keeps in a pin store, the host answers its services and logs every one, and a
// user's change of a pin reaches it as a pin-change notice (opcode 7). Probes attached to its
// list watch or change what it does (host/probe/).
class SplitEditor {
public:
    // Makes the object (makeModule, kind 2) on the given store, which must outlive it;
    // throws HostError when the library answers null.
    SplitEditor(const SplitPlugin& plugin, SplitPinStore& pins,
                const SplitObjectOptions& options = {});
    SplitEditor(const SplitEditor&) = delete;
    SplitEditor& operator=(const SplitEditor&) = delete;
    ~SplitEditor();

    EditorRecord* record() const noexcept { return record_.get(); }
    bool closed() const noexcept { return record_.get() == nullptr; }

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
    // The echoes not sent because the notices nested inside writes reached the host's limit.
    int32_t echoesCut() const noexcept { return echoesCut_; }
    SplitPinStore& pins() noexcept { return pins_; }
    ProbeList& probes() noexcept { return probes_; }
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
    RecordHandle<EditorRecord, SplitEditor> record_;
    SplitPinStore& pins_;
    CallLog log_;
    WriteEcho echo_ = WriteEcho::Off;
    int32_t echoed_ = 0;
    int32_t echoesCut_ = 0;
    int32_t echoDepth_ = 0;
    int32_t echoPin_ = -1;  // the pin whose write is to be echoed once it is logged
    ProbeList probes_;
};

}  // namespace kx::host
