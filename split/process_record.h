#pragma once

#include <cstddef>
#include <cstdint>

#include "common/boundary.h"

namespace kx {

class ProcessModuleBase;
struct ProcessEvent;
struct ProcessRecord;

// A plain function that receives the processing object first: the bound process function
// that the host calls once per block, and the deferred calls of event type 21. Each one
// stands for a member function of the object (see objectFunction in process_module_base.h).
using ObjectFunction = void(KX_CDECL*)(ProcessModuleBase* object);

// Carries every control request of the host; finds the object through the record's owner.
// Answers 0 for an unknown opcode.
using ProcessDispatchEntry = int32_t(KX_CDECL*)(ProcessRecord* record, int32_t opcode, int32_t a,
                                                int32_t b, intptr_t p, float f);
// Hands the object an event that it sent with host service 19, at the event's time; a null
// object or event does nothing. On the audio path: allocates nothing.
using ProcessEventEntry = void(KX_CDECL*)(ProcessModuleBase* object, ProcessEvent* event);

// The host's handle to a processing object: embedded in the object and living exactly as
// long as it, valid from makeModule until the dispatcher entry returns from close and not
// after. The object's constructor writes every field; all words are zero apart from the
// named ones, and only `process` changes later.
struct ProcessRecord {
    static constexpr uint32_t Magic = 0x68006A00;

    uint32_t magic;                 // Magic: the mark of a processing record
    uint32_t version;               // 1
    uint32_t hostData;              // the host's value from makeModule; never read by the module
    ProcessModuleBase* owner;       // the object; the host passes it to process and event
    uint32_t reserved10;            // 0
    ProcessDispatchEntry dispatch;  // never null
    // The bound process function, called with owner once per block after open: an empty one
    // until the module binds its own. Changes only inside setProcessFunction, which tells
    // the host (service 22). The function allocates nothing and takes no lock.
    ObjectFunction process;
    ProcessEventEntry event;  // never null
    uint32_t reserved20[4];   // 0
};
static_assert(offsetof(ProcessRecord, magic) == 0);
static_assert(offsetof(ProcessRecord, version) == 4);
static_assert(offsetof(ProcessRecord, hostData) == 8);
static_assert(offsetof(ProcessRecord, owner) == 12);
static_assert(offsetof(ProcessRecord, reserved10) == 16);
static_assert(offsetof(ProcessRecord, dispatch) == 20);
static_assert(offsetof(ProcessRecord, process) == 24);
static_assert(offsetof(ProcessRecord, event) == 28);
static_assert(offsetof(ProcessRecord, reserved20) == 32);
static_assert(sizeof(ProcessRecord) == 48);

// An event that a processing object sends to the host with service 19 and that the host
// hands back through the record's event entry. It lives in the sender's frame for the
// duration of the call only: the host copies it.
struct ProcessEvent {
    uint32_t time;      // the sample-clock position the event belongs to, written by the sender
    int32_t type;       // ProcessEventType
    int32_t a;          // pin update: the new state; data: the value
    int32_t b;          // data: the low 16 bits are the event's data
    intptr_t target;    // pin update: the table position; deferred call: an ObjectFunction
    uint32_t reserved;  // 0 when the module sends it
};
static_assert(offsetof(ProcessEvent, time) == 0);
static_assert(offsetof(ProcessEvent, type) == 4);
static_assert(offsetof(ProcessEvent, a) == 8);
static_assert(offsetof(ProcessEvent, b) == 12);
static_assert(offsetof(ProcessEvent, target) == 16);
static_assert(offsetof(ProcessEvent, reserved) == 20);
static_assert(sizeof(ProcessEvent) == 24);

// The process function of an object: its code address, which the record's process entry
// holds, and three qualifier words that are stored, compared and shown to the host but
// never applied. Written by the module through setProcessFunction.
struct ProcessBinding {
    ObjectFunction code;  // goes into the record as it is: a module binds a non-null one
    uint32_t qualifier1;
    uint32_t qualifier2;
    uint32_t qualifier3;
};
static_assert(offsetof(ProcessBinding, code) == 0);
static_assert(offsetof(ProcessBinding, qualifier1) == 4);
static_assert(offsetof(ProcessBinding, qualifier2) == 8);
static_assert(offsetof(ProcessBinding, qualifier3) == 12);
static_assert(sizeof(ProcessBinding) == 16);

// The answer to dispatcher opcode 13: one binding of 16 bytes, the asking object's. The
// library has one of these, written by the dispatcher; every request overwrites it, so it is
// valid until the next opcode 13 to any object, and `binding` only while that object lives.
struct ProcessBindingInfo {
    uint32_t entryCount;  // 1
    uint32_t entrySize;   // 16
    const ProcessBinding* binding;
    uint32_t reserved;  // 0
};
static_assert(offsetof(ProcessBindingInfo, entryCount) == 0);
static_assert(offsetof(ProcessBindingInfo, entrySize) == 4);
static_assert(offsetof(ProcessBindingInfo, binding) == 8);
static_assert(offsetof(ProcessBindingInfo, reserved) == 12);
static_assert(sizeof(ProcessBindingInfo) == 16);

}  // namespace kx
