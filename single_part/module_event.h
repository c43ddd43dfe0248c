#pragma once

#include <cstddef>
#include <cstdint>

namespace kx {

// Kinds of ModuleEvent::type.
namespace EventType {
inline constexpr int32_t PinUpdate = 0;     // a new stream state, b new value, target pin index
inline constexpr int32_t Data = 2;          // handed to onEventType2 with a and b's low 16 bits
inline constexpr int32_t DeferredCall = 3;  // target: a DeferredCall; queued by the module only
}  // namespace EventType

// A time-stamped change. The host hands over the first five fields (20 bytes) with
// dispatcher opcode 7; the module copies them into a queue node of its own, whose `next`
// links the queue.
struct ModuleEvent {
    uint32_t time;  // sample-clock time at which the event applies
    int32_t type;
    int32_t a;
    int32_t b;
    intptr_t target;
    ModuleEvent* next;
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
