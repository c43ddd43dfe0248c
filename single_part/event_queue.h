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

// The module's events, in ascending time order; the queue owns every node. Events with the
// same stamp stay in the order in which they arrived.
class EventQueue {
public:
    EventQueue() noexcept = default;
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;
    ~EventQueue();

    // Copies the event's five host fields into a new node and links it in behind every
    // event with the same or an earlier stamp. False when no node could be allocated.
    bool insert(const ModuleEvent& event) noexcept;

    ModuleEvent* front() const noexcept { return head_; }
    bool empty() const noexcept { return head_ == nullptr; }

    // Unlinks the first event; the caller applies it and then hands it to release().
    ModuleEvent* popFront() noexcept;

    // Frees an unlinked node and the deferred call it may still carry.
    static void release(ModuleEvent* event) noexcept;

private:
    ModuleEvent* head_ = nullptr;
};

}  // namespace kx
