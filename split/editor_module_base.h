#pragma once

#include <cstdint>

#include "common/host_callback.h"
#include "common/record_entries.h"
#include "split/editor_pin.h"
#include "split/editor_record.h"
#include "split/interface_codes.h"

namespace kx {

// The base of every editor-side object of the split interface. It does no audio work: it
// owns the record through which the host reaches the object, turns each dispatcher opcode
// into one virtual operation, and reads and writes the module's pins through the host. The
// virtual operations stand in slot order; the base's defaults do nothing and answer false.
class EditorModuleBase {
    friend class RecordEntries<EditorModuleBase, EditorRecord, EditorOpcode::Close>;
    friend struct EditorPin;

public:
    // Fills the record. The callback may be null (every host request then answers 0);
    // hostData is the host's, stored only.
    EditorModuleBase(HostCallback hostCallback, uint32_t hostData) noexcept;
    EditorModuleBase(const EditorModuleBase&) = delete;
    EditorModuleBase& operator=(const EditorModuleBase&) = delete;

    // Runs after close, from the dispatcher entry; releases nothing. The record is not valid
    // after this.
    virtual ~EditorModuleBase();

private:
    // From the dispatcher entry: maps one opcode to its operation. Close answers 1 here;
    // the entry then destroys the object.
    virtual int32_t dispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept;

protected:
    // Opcode 0. True only when the host passed a == 1: take the state from the pins' values.
    virtual void open(bool restoreFromPins) noexcept;
    // Opcode 1, just before the entry destroys the object.
    virtual void close() noexcept;
    // Opcodes 2 to 6 and 8 to 12 with the host's arguments as named; p may be 0. The base
    // does nothing and onDispatch10 answers false.
    virtual void onDispatch2(int32_t a, intptr_t p) noexcept;
    virtual void onDispatch3(intptr_t p, float f, IntPair ab) noexcept;
    virtual void onDispatch4(intptr_t p, float f, IntPair ab) noexcept;
    virtual void onDispatch5(intptr_t p, float f, IntPair ab) noexcept;
    virtual void onDispatch8(intptr_t p) noexcept;
    virtual void onDispatch9(intptr_t p) noexcept;
    // Opcode 10, answered as 1 or 0.
    virtual bool onDispatch10() noexcept;
    virtual void onDispatch11(int32_t a) noexcept;
    virtual void onDispatch12(int32_t a) noexcept;
    virtual void onDispatch6(int32_t b, int32_t a, intptr_t p) noexcept;
    // Opcode 7: the host changed a pin's value. The accessor is the object's own for the
    // duration of the call; the shared one of pin() is left as it was. The host may call
    // this again from inside a pin write of this very call.
    virtual void onPinChange(EditorPin& pin) noexcept;

public:
    // The host's handle; valid from construction until close destroys the object.
    EditorRecord& record() noexcept { return record_; }

    // Asks the host; 0 without a callback.
    int32_t callHost(int32_t opcode, int32_t a = 0, int32_t b = 0, intptr_t p = 0,
                     float f = 0.0f) noexcept;
    int32_t hostService8(int32_t a, int32_t b, intptr_t p) noexcept;
    int32_t hostService18(intptr_t value) noexcept;
    int32_t hostService19(intptr_t value) noexcept;
    bool hostService20(intptr_t value) noexcept;

    // The library's one pin accessor, aimed at this object's pin `index`. It stays aimed only
    // until the next pin() of any editor object: use it at once, for one operation, and
    // never call pin() twice in one expression.
    EditorPin& pin(int32_t index) noexcept;

private:
    using Entries = RecordEntries<EditorModuleBase, EditorRecord, EditorOpcode::Close>;

    HostCallback hostCallback_;
    EditorRecord record_;
};

}  // namespace kx
