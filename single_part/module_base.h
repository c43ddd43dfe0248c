#pragma once

#include <cstdint>
#include <type_traits>

#include "common/aligned_entry.h"
#include "common/host_callback.h"
#include "common/module_properties.h"
#include "common/pin_descriptor.h"
#include "common/record_entries.h"
#include "single_part/event_queue.h"
#include "single_part/interface_codes.h"
#include "single_part/module_event.h"
#include "single_part/module_pin.h"
#include "single_part/module_record.h"

namespace kx {

namespace detail {
// The class whose member a process operation is.
template <class Operation>
struct ProcessOwner;
template <class Class>
struct ProcessOwner<void (Class::*)(int32_t, int32_t) noexcept> {
    using type = Class;
};
template <class Class>
struct ProcessOwner<void (Class::*)(int32_t, int32_t)> {
    using type = Class;
};
}  // namespace detail

// The base of every single-part module. It owns the record through which the host reaches
// the instance, turns each dispatcher opcode into one virtual operation, builds the pin
// table when opened, and runs the module's process operation over the stretches of a block
// between its time-stamped events. The virtual operations stand in slot order; the base's
// defaults do nothing and answer false or 0. The host calls one entry of an instance at a
// time; every operation below runs inside such a call and must not block or throw.
class ModuleBase {
    friend class RecordEntries<ModuleBase, ModuleRecord, ModuleOpcode::Close>;
    friend class ModulePin;

public:
    using ProcessOperation = void (ModuleBase::*)(int32_t start, int32_t count);
    using DeferredOperation = void (ModuleBase::*)();

    // Fills the record; sample rate 44100, block size 1024, no pins and no events until open,
    // and the do-nothing process operation bound. The callback may be null (every host
    // request then answers 0).
    explicit ModuleBase(HostCallback hostCallback) noexcept;
    ModuleBase(const ModuleBase&) = delete;
    ModuleBase& operator=(const ModuleBase&) = delete;

protected:
    // On the audio path, inside processBlock, after an input pin took a new value; the pin
    // still shows the event's state. Must not allocate.
    virtual void onPinUpdate(ModulePin& pin) noexcept;

public:
    // Runs after close, from the dispatcher entry: releases the pin table and every queued
    // event without applying it. The record is not valid after this.
    virtual ~ModuleBase();

private:
    // From the process entry: runs the bound process operation over buffer indexes start
    // to start + count - 1, stopping at each queued event's sample to apply it. Final, so
    // that the entry reaches it and the bound operation without a virtual call; a module
    // changes what a block does by the operation it binds.
    KX_INTERNAL virtual void processBlock(int32_t start, int32_t count) noexcept final;
    // From the dispatcher entry: maps one opcode to its operation; truth values come back
    // as 1 or 0, opcodes without an operation as 0.
    virtual int32_t dispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept;

protected:
    // Opcode 0, once, after the description and the settings: takes the host's sample clock,
    // builds the pin table and reserves room for events. A module's open calls this first; it
    // may allocate (the audio path has not started).
    virtual void open() noexcept;
    // Opcode 1, just before the entry destroys the object.
    virtual void close() noexcept;
    // Nothing calls it.
    virtual void reservedHook(int32_t first, int32_t second) noexcept;
    // Opcode 2 and 3, at any time between blocks; stored unchecked (0 and negatives too).
    virtual void setSampleRate(float sampleRate) noexcept;
    virtual void setBlockSize(int32_t blockSize) noexcept;
    // The stored values: 44100 and 1024 until the host sets them.
    virtual float getSampleRate() const noexcept;
    virtual int32_t getBlockSize() const noexcept;

private:
    // Applies one due event by its type, on the audio path.
    virtual void onEvent(ModuleEvent& event) noexcept;

protected:
    // Opcode 9, at any time, before open too: a module fills the host's record with
    // constants of its library and answers true. The base answers false (no description).
    virtual bool getModuleProperties(ModuleProperties& properties) noexcept;
    // Opcode 6 and open's pin walk: a module fills the record for each of its pins 0 to n-1
    // and answers true; for any other index, negative ones included, it writes nothing and
    // answers false. Texts and variables must stay valid for the instance's life.
    virtual bool getPinDescriptor(int32_t index, PinDescriptor& descriptor) noexcept;
    // Opcodes 5 and 4; p is the host's and may be 0. The base answers false.
    virtual bool onDispatch5(intptr_t p) noexcept;
    virtual bool onDispatch4(intptr_t p) noexcept;
    // Opcode 8, between blocks: takes the host's sample clock again.
    virtual void resyncClock() noexcept;
    // On the audio path, for an event of type 2 at its sample: the event's a and the low 16
    // bits of its b. Must not allocate.
    virtual void onEventType2(uint32_t time, int32_t value, int16_t data) noexcept;

public:
    // The host's handle; valid from construction until close destroys the object.
    ModuleRecord& record() noexcept { return record_; }

    // Asks the host; 0 without a callback.
    int32_t callHost(int32_t opcode, int32_t a = 0, int32_t b = 0, intptr_t p = 0,
                     float f = 0.0f) noexcept;

    // During a process run, the time of the run's first sample; during onEvent, the event's.
    uint32_t sampleClock() const noexcept { return sampleClock_; }
    // The stored sample rate, as getSampleRate gives it, without the virtual call: a module
    // may read it on the audio path.
    float sampleRate() const noexcept { return sampleRate_; }
    void setSampleClock(uint32_t time) noexcept { sampleClock_ = time; }

    // Binds the operation that processBlock runs: it calls whatever is bound when it starts
    // each run. Named at compile time (setProcessFunction<&Module::generate>(), best in the
    // constructor and in the file that defines the operation), the operation gets a process
    // entry of its own, which calls it directly in a block without events; named at run
    // time, it is called through the member pointer stored.
    template <auto Operation>
    void setProcessFunction() noexcept {
        using Module = typename detail::ProcessOwner<decltype(Operation)>::type;
        static_assert(std::is_base_of_v<ModuleBase, Module>);
        using ModuleOperation = void (Module::*)(int32_t, int32_t);
        process_ = static_cast<ProcessOperation>(static_cast<ModuleOperation>(Operation));
        run_ = &runOperation<Module, Operation>;
        // The record takes the first such entry only: a host may hold the address it read
        // once, so every entry the record has given stays right for every later binding.
        constexpr ModuleProcessEntry OwnEntry = DirectProcessEntry<Module, Operation>;
        if (record_.process == ProcessEntry) {
            record_.process = OwnEntry;
        }
        direct_ = record_.process == OwnEntry;
    }
    template <class Module>
    void setProcessFunction(void (Module::*operation)(int32_t, int32_t)) noexcept {
        static_assert(std::is_base_of_v<ModuleBase, Module>);
        process_ = static_cast<ProcessOperation>(operation);
        run_ = &runStoredOperation;
        direct_ = false;
    }

    // The pin object at a table position; no range test: positions run from 0 to pinCount()-1,
    // and there are none before open.
    ModulePin& pin(int32_t index) noexcept { return pins_[index]; }
    int32_t pinCount() const noexcept { return pinCount_; }

    // Queues a copy of the event by its time. False when it could not be queued. Takes a
    // free node of the queue; before open, or with every node in use, the queue grows.
    bool insertEvent(const ModuleEvent& event) noexcept;

    // Queues a call of `operation` on this module at sample-clock `time`. It takes a free
    // node of the queue and never allocates: false, and no call, when every node is in use.
    template <class Module>
    bool scheduleCall(uint32_t time, void (Module::*operation)()) noexcept {
        static_assert(std::is_base_of_v<ModuleBase, Module>);
        return queueDeferredCall(time, static_cast<DeferredOperation>(operation));
    }

    bool eventsPending() const noexcept { return !events_.empty(); }

private:
    using Entries = RecordEntries<ModuleBase, ModuleRecord, ModuleOpcode::Close>;
    // The bound operation as a plain function of the object: one call, with no member
    // pointer to decode when the operation was named at compile time.
    using RunFunction = void (*)(ModuleBase& module, int32_t start, int32_t count) noexcept;

    template <class Module, auto Operation>
    static void runOperation(ModuleBase& module, int32_t start, int32_t count) noexcept {
        (static_cast<Module&>(module).*Operation)(start, count);
    }
    static void runStoredOperation(ModuleBase& module, int32_t start, int32_t count) noexcept;

    // The record's process entry, given an aligned stack: the object's processBlock.
    [[gnu::noinline]] KX_INTERNAL static void KX_CDECL processInBlock(ModuleRecord* record,
                                                                      int32_t start,
                                                                      int32_t count) noexcept;
    static constexpr ModuleProcessEntry ProcessEntry = &AlignedEntry<&processInBlock>::entry;
    // The process entry of one operation named at compile time: a block without events,
    // while that operation is bound, runs the operation from the entry, inlined where its
    // code is seen (what it keeps out of line stays a call); anything else goes to
    // processBlock. A block of 0 samples runs it with the count known, so that the compiler
    // drops whatever the operation does only for samples; inlined into its entry, that block
    // then needs no frame and no further jump.
    template <class Module, auto Operation>
    [[gnu::flatten]] static void KX_CDECL runDirectly(ModuleRecord* record, int32_t start,
                                                      int32_t count) noexcept {
        ModuleBase* module = Entries::objectOf(record);
        if (module == nullptr) {
            return;
        }
        if (!module->direct_ || count < 0 || !module->events_.empty()) {
            module->processBlock(start, count);
        } else if (count == 0) {
            (static_cast<Module*>(module)->*Operation)(start, 0);
        } else {
            runSamples<Module, Operation>(*module, start, count);
        }
    }
    template <class Module, auto Operation>
    [[gnu::flatten, gnu::noinline]] static void runSamples(ModuleBase& module, int32_t start,
                                                           int32_t count) noexcept {
        (static_cast<Module&>(module).*Operation)(start, count);
        module.sampleClock_ += static_cast<uint32_t>(count);
    }
    template <class Module, auto Operation>
    static constexpr ModuleProcessEntry DirectProcessEntry =
        &AlignedEntry<&runDirectly<Module, Operation>>::entry;

    void doNothing(int32_t start, int32_t count) noexcept;
    [[gnu::noinline]] void processAroundEvents(int32_t start, int32_t count) noexcept;
    void buildPinTable() noexcept;
    void acceptHostEvent(const ModuleEvent& event) noexcept;
    bool queueDeferredCall(uint32_t time, DeferredOperation operation) noexcept;

    HostCallback hostCallback_;
    ModuleRecord record_;
    float sampleRate_ = 44100.0f;
    int32_t blockSize_ = 1024;
    ModulePin* pins_ = nullptr;
    int32_t pinCount_ = 0;
    uint32_t sampleClock_ = 0;
    ProcessOperation process_ = &ModuleBase::doNothing;
    RunFunction run_ = &runOperation<ModuleBase, &ModuleBase::doNothing>;
    bool direct_ = false;  // the record's entry is the own entry of the operation bound
    EventQueue events_;
};

}  // namespace kx
