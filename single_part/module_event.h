#pragma once

#include <cstddef>
#include <cstdint>

namespace kx {

// Kinds of ModuleEvent::type.
namespace EventType {
// a: the pin's new stream state; b: its new value in 32 bits (a float pin's carries the
// float's bits, std::bit_cast<int32_t>(value); an enumeration's its number); target: the pin.
inline constexpr int32_t PinUpdate = 0;
inline constexpr int32_t Data = 2;          // handed to onEventType2 with a and b's low 16 bits
inline constexpr int32_t DeferredCall = 3;  // target: a DeferredCall; queued by the module only
}  // namespace EventType

// A time-stamped change. The host hands over the first five fields (20 bytes) with
// dispatcher opcode 7; the module copies them into a queue node of its own, whose `next`
// links the queue.
// The host's record is its own and is read only during opcode 7, 20 bytes and no more.
struct ModuleEvent {
    uint32_t time;      // sample-clock time at which the event applies; a past time applies at once
    int32_t type;       // EventType; unknown types are queued and then ignored
    int32_t a;          // by type, see EventType
    int32_t b;          // by type, see EventType
    intptr_t target;    // pin update: the pin's table position; deferred call: its DeferredCall
    ModuleEvent* next;  // the module's own: links the queue; never read from the host
};
static_assert(offsetof(ModuleEvent, time) == 0x00);
static_assert(offsetof(ModuleEvent, type) == 0x04);
static_assert(offsetof(ModuleEvent, a) == 0x08);
static_assert(offsetof(ModuleEvent, b) == 0x0C);
static_assert(offsetof(ModuleEvent, target) == 0x10);
static_assert(offsetof(ModuleEvent, next) == 0x14);
static_assert(sizeof(ModuleEvent) == 24);

// The part of ModuleEvent that the host provides.
inline constexpr std::size_t HostEventSize = 20;

}  // namespace kx
