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

// The module's events, earliest first; the queue owns every node. Events with the same
// stamp come out in the order in which they arrived. Stamps are ordered by their signed
// distance, so the order holds across the wrap of the 32-bit sample clock.
//
// The order is kept by a heap of (stamp, arrival number) keys, so that queueing and taking
// the earliest event cost O(log n) for n queued, whatever the order of arrival. In front of
// the heap, a few places hold events earlier than all in it: an event stamped sooner than
// every one waiting (as a host's events for the block at hand are, while others wait for
// later blocks) is queued and taken there, without the heap's walk over all that wait.
//
// Nodes come from blocks of room that are written only as nodes are first used (the room
// reserved at open costs address space, not memory), and go back to a free list. When every
// node is in use, the queue grows by a block as large as all the earlier ones together, in
// the host's delivery of the event (insert): a deferred call only takes a free node, and a
// release only returns one, so neither calls the heap inside a process call.
class EventQueue {
public:
    EventQueue() noexcept = default;
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;
    ~EventQueue();

    // Makes room for `nodes` nodes in all unless there is that much; less if memory is short.
    void reserve(int32_t nodes) noexcept;

    // Copies the event's five host fields into a node and queues it behind every event
    // with the same or an earlier stamp. False when no node could be had.
    bool insert(const ModuleEvent& event) noexcept;
    // Queues a type-3 event stamped `time` that carries `call`.
    bool insertCall(uint32_t time, const DeferredCall& call) noexcept;

    bool empty() const noexcept { return (length_ | nearLength_) == 0; }
    // The stamp of the earliest event, when there is one: read from its key, so that a block
    // finds where its next run ends without waiting for that event's node.
    uint32_t frontTime() const noexcept {
        return nearLength_ != 0 ? near_[nearFirst_].time : heap_[0].time;
    }

    // Takes the earliest event out of the queue; the caller applies it and then hands it to
    // release().
    ModuleEvent* popFront() noexcept;

    // Gives a taken event's node back, with the deferred call it may carry.
    void release(ModuleEvent* event) noexcept;

private:
    // One place of the heap: the key is kept beside the node, so that ordering reads no node.
    struct Slot {
        uint32_t time;
        uint32_t arrival;
        QueueNode* node;
        uint32_t unused;  // four places to a cache line
    };
    struct NodeBlock;

    static bool earlier(const Slot& a, const Slot& b) noexcept;
    static Slot* allocatePlaces(int32_t places) noexcept;
    static void releasePlaces(Slot* places) noexcept;
    QueueNode* takeNode() noexcept;
    bool grow(int32_t nodes) noexcept;
    void queue(QueueNode* node) noexcept;
    void insertNear(const Slot& slot) noexcept;
    Slot& nearAt(int32_t index) noexcept { return near_[(nearFirst_ + index) & (NearPlaces - 1)]; }
    void push(const Slot& slot) noexcept;
    ModuleEvent* popHeap() noexcept;

    // Enough for the few events a host hands over for the block at hand.
    static constexpr int32_t NearPlaces = 8;
    static_assert((NearPlaces & (NearPlaces - 1)) == 0);
    // Keys earlier than the heap's root, earliest first, in a ring from nearFirst_, so that
    // a key is added or taken at either end without moving the others.
    Slot near_[NearPlaces] = {};
    int32_t nearFirst_ = 0;
    int32_t nearLength_ = 0;
    Slot* heap_ = nullptr;  // capacity_ places, length_ of them in use
    int32_t length_ = 0;
    int32_t capacity_ = 0;              // every node the blocks hold
    uint32_t arrivals_ = 0;             // the arrival number of the next event queued
    NodeBlock* blocks_ = nullptr;       // the newest block, linked to the earlier ones
    ModuleEvent* freeNodes_ = nullptr;  // released nodes, linked through `next`
};

}  // namespace kx
