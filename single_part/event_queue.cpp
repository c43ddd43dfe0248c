#include "single_part/event_queue.h"

#include <new>

namespace kx {

EventQueue::~EventQueue() {
    while (ModuleEvent* event = popFront()) {
        release(event);
    }
}

bool EventQueue::insert(const ModuleEvent& event) noexcept {
    auto* node = new (std::nothrow)
        ModuleEvent{event.time, event.type, event.a, event.b, event.target, nullptr};
    if (node == nullptr) {
        return false;
    }
    // Time order on the wrapping 32-bit clock: by the signed distance between two stamps.
    ModuleEvent** link = &head_;
    while (*link != nullptr && static_cast<int32_t>((*link)->time - node->time) <= 0) {
        link = &(*link)->next;
    }
    node->next = *link;
    *link = node;
    return true;
}

ModuleEvent* EventQueue::popFront() noexcept {
    ModuleEvent* event = head_;
    if (event != nullptr) {
        head_ = event->next;
        event->next = nullptr;
    }
    return event;
}

void EventQueue::release(ModuleEvent* event) noexcept {
    if (event->type == EventType::DeferredCall) {
        delete reinterpret_cast<DeferredCall*>(event->target);
    }
    delete event;
}

}  // namespace kx
