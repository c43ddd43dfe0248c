#pragma once

#include <cstdint>
#include <type_traits>

#include "common/aligned_entry.h"
#include "common/host_callback.h"
#include "common/pin_descriptor.h"
#include "common/record_entries.h"
#include "split/interface_codes.h"
#include "split/process_pin.h"
#include "split/process_record.h"

namespace kx {

namespace detail {
template <class Member>
struct MemberOwner;
template <class Class>
struct MemberOwner<void (Class::*)() noexcept> {
    using type = Class;
};
template <class Class>
struct MemberOwner<void (Class::*)()> {
    using type = Class;
};
}  // namespace detail

// The plain function that stands for the member function `Operation` (one without
// arguments): it receives the object first and calls the member on it.
template <auto Operation>
[[gnu::noinline]] void KX_CDECL callMember(ProcessModuleBase* object) noexcept {
    using Module = typename detail::MemberOwner<decltype(Operation)>::type;
    static_assert(std::is_base_of_v<ProcessModuleBase, Module>);
    (static_cast<Module*>(object)->*Operation)();
}

// The entry that the host calls for it, as a process function or a deferred call.
template <auto Operation>
constexpr ObjectFunction objectFunction() noexcept {
    return &AlignedEntry<&callMember<Operation>>::entry;
}

// The base of every processing-side object of the split interface. It owns the record
// through which the host reaches the object, turns each dispatcher opcode into one virtual
// operation, builds the pin table when opened, dispatches the events that the host hands
// back, and keeps the binding of the process function that the host calls once per block.
// The virtual operations stand in slot order; the base's defaults do nothing and answer
// false or 0. The host calls one entry of an object at a time; no operation may block or
// throw, and none that runs from the process function or an event may allocate.
class ProcessModuleBase {
    friend class RecordEntries<ProcessModuleBase, ProcessRecord, ProcessOpcode::Close>;
    friend class ProcessPin;

public:
    // Fills the record; no pins until open; the process function does nothing. The callback
    // may be null (every host request then answers 0); hostData is the host's, stored only.
    ProcessModuleBase(HostCallback hostCallback, uint32_t hostData) noexcept;
    ProcessModuleBase(const ProcessModuleBase&) = delete;
    ProcessModuleBase& operator=(const ProcessModuleBase&) = delete;

    // Runs after close, from the dispatcher entry: destroys the pin table with every pin in
    // it. The record is not valid after this.
    virtual ~ProcessModuleBase();

protected:
    // On the audio path, after a pin-update event set the pin's state; the pin still shows
    // it. Must not allocate.
    virtual void onPinUpdate(ProcessPin& pin) noexcept;

private:
    // From the event entry, at the event's time: 0 a pin update, 2 a data event, 21 a
    // deferred call; other types are ignored.
    virtual void onEvent(const ProcessEvent& event) noexcept;
    // From the dispatcher entry: maps one opcode to its operation; truth values come back
    // as 1 or 0. Close answers 1 here; the entry then destroys the object.
    virtual int32_t dispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept;

protected:
    // Opcode 0: builds the pin table from the host's pin count and the descriptors, once per
    // object. A module's open calls this and may bind its process function; it may allocate.
    virtual void open() noexcept;
    // Opcode 1, just before the entry destroys the object.
    virtual void close() noexcept;
    // Nothing calls it.
    virtual void reservedHook(int32_t first, int32_t second) noexcept;
    // Opcodes 2 and 3; stored unchecked.
    virtual void setSampleRate(float sampleRate) noexcept;
    virtual void setBlockSize(int32_t blockSize) noexcept;
    // The stored values: 44100 and 1024 until the host sets them.
    virtual float getSampleRate() const noexcept;
    virtual int32_t getBlockSize() const noexcept;
    // Opcode 6 and open's pin walk: a module fills the record for each of its descriptors 0
    // to n-1 and answers true; for any other index, negative ones included, it writes
    // nothing and answers false. Texts and variables must stay valid for the object's life.
    virtual bool getPinDescriptor(int32_t index, PinDescriptor& descriptor) noexcept;
    // Nothing calls these two.
    virtual bool reservedQueryA(intptr_t p) noexcept;
    virtual bool reservedQueryB(intptr_t p) noexcept;
    // Opcode 8.
    virtual void onDispatch8() noexcept;
    // After onDispatch8, when the opcode's a is greater than 0.
    virtual void onDispatch8Value(int32_t value) noexcept;
    // On the audio path, for an event of type 2: its a and the low 16 bits of its b.
    virtual void onEventType2(uint32_t time, int32_t value, int16_t data) noexcept;
    // Opcode 12 with the host's b, a and p, in that order.
    virtual void onDispatch12(int32_t b, int32_t a, intptr_t p) noexcept;

public:
    // The host's handle; valid from construction until close destroys the object.
    ProcessRecord& record() noexcept { return record_; }

    // Asks the host; 0 without a callback.
    int32_t callHost(int32_t opcode, int32_t a = 0, int32_t b = 0, intptr_t p = 0,
                     float f = 0.0f) noexcept;
    uint32_t hostSampleClock() noexcept;

    // Clears the descriptor, then asks getPinDescriptor.
    bool queryPinDescriptor(int32_t index, PinDescriptor& descriptor) noexcept;

    // The pin at a table position; no range test: positions run from 0 to pinCount()-1.
    ProcessPin& pin(int32_t index) noexcept { return pins_[index]; }
    int32_t pinCount() const noexcept { return pinCount_; }

    // Sends an event to the host (service 19), which hands it back through the event entry
    // at its time. Answers the host's result.
    int32_t postEvent(uint32_t time, int32_t type, int32_t a, int32_t b, intptr_t target) noexcept;
    // Asks the host to have `function` called on this object at sample-clock `time`.
    int32_t scheduleCall(uint32_t time, ObjectFunction function) noexcept;
    template <auto Operation>
    int32_t scheduleCall(uint32_t time) noexcept {
        return scheduleCall(time, objectFunction<Operation>());
    }

    // Binds the process function. A binding that counts as the one in place changes
    // nothing: the same code address, and either no code at all or the same qualifier
    // words. Otherwise the record's process entry takes the new code and the host hears of
    // it (service 22).
    void setProcessFunction(const ProcessBinding& binding) noexcept;
    ProcessBinding getProcessFunction() const noexcept { return binding_; }

private:
    using Entries = RecordEntries<ProcessModuleBase, ProcessRecord, ProcessOpcode::Close>;

    KX_ENTRY static void KX_CDECL emptyProcess(ProcessModuleBase* object) noexcept;
    void buildPinTable() noexcept;

    HostCallback hostCallback_;
    ProcessRecord record_;
    float sampleRate_ = 44100.0f;
    int32_t blockSize_ = 1024;
    ProcessPin* pins_ = nullptr;
    int32_t pinCount_ = 0;
    bool opened_ = false;
    ProcessBinding binding_{};
};

}  // namespace kx
