#pragma once

#include <cstdint>

#include "single_part/module_event.h"

namespace kx {

class ModuleBase;

// A member operation of a module, called without arguments when its type-3 event is due.
struct DeferredCall {
    ModuleBase* target;
    void (ModuleBase::*operation)();
};

// One queued event, with room for the deferred call that a type-3 event carries: the call
// lives and is released with its event. `event` comes first, so a node is found from the
// address of its event.
struct QueueNode {
    ModuleEvent event;
    DeferredCall call;
};

// The module's events, in ascending time order; the queue owns every node. Events with the
// same stamp stay in the order in which they arrived. Stamps are ordered by their signed
// distance, so the order holds across the wrap of the 32-bit sample clock.
//
// Nodes come from a pool the queue makes once (reservePool, at open), so that neither
// queueing nor releasing an event touches the heap; when the pool is empty, or not made
// yet, a node comes from the heap instead, rather than losing the event, and is kept for
// reuse once released: a release never calls the heap.
class EventQueue {
public:
    EventQueue() noexcept = default;
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;
    ~EventQueue();

    // Makes the pool of `nodes` nodes unless it exists; fewer, or none, if memory is short.
    void reservePool(int32_t nodes) noexcept;

    // Copies the event's five host fields into a node and links it in behind every event
    // with the same or an earlier stamp. An event not earlier than the last one (the common
    // case: events arrive in time order) goes behind it at once, one earlier than the first
    // in front of it; any other walks to its place in a short queue, and in a long one waits
    // at the end until the queue is next read, which sorts it once, keeping the arrival
    // order of equal stamps. False when no node could be had.
    bool insert(const ModuleEvent& event) noexcept;
    // Queues a type-3 event stamped `time` that carries `call`.
    bool insertCall(uint32_t time, const DeferredCall& call) noexcept;

    // The earliest event, or null.
    ModuleEvent* front() noexcept;
    bool empty() const noexcept { return head_ == nullptr; }

    // Unlinks the earliest event; the caller applies it and then hands it to release().
    ModuleEvent* popFront() noexcept;

    // Gives an unlinked event's node back, with the deferred call it may carry.
    void release(ModuleEvent* event) noexcept;

private:
    QueueNode* takeNode() noexcept;
    void link(QueueNode* node) noexcept;
    void sortWaiting() noexcept;
    bool fromPool(const QueueNode* node) const noexcept;

    ModuleEvent* head_ = nullptr;
    ModuleEvent* tail_ = nullptr;
    int32_t length_ = 0;
    bool unsorted_ = false;      // events wait at the end out of order
    QueueNode* pool_ = nullptr;  // the pool's nodes, one array
    int32_t poolSize_ = 0;
    ModuleEvent* freeNodes_ = nullptr;  // the pool's unused nodes, linked through `next`
    // Heap nodes given back (queued before open, or beyond the pool), reused before the heap
    // is asked again and freed with the queue, so that releasing never calls the heap.
    ModuleEvent* spareHeapNodes_ = nullptr;
};

}  // namespace kx
