#include "single_part/event_queue.h"

#include <cstdint>
#include <new>

namespace kx {
namespace {

// True when stamp `a` is later than stamp `b` on the wrapping clock.
bool later(uint32_t a, uint32_t b) noexcept { return static_cast<int32_t>(a - b) > 0; }

QueueNode* nodeOf(ModuleEvent* event) noexcept { return reinterpret_cast<QueueNode*>(event); }

}  // namespace

EventQueue::~EventQueue() {
    while (ModuleEvent* event = popFront()) {
        release(event);
    }
    delete[] pool_;
}

void EventQueue::reservePool(int32_t nodes) noexcept {
    if (pool_ != nullptr || nodes <= 0) {
        return;
    }
    // Half as many when memory is short, down to none: the heap stands in for what is missing.
    for (int32_t size = nodes; size > 0 && pool_ == nullptr; size /= 2) {
        pool_ = new (std::nothrow) QueueNode[static_cast<uint32_t>(size)];
        poolSize_ = pool_ != nullptr ? size : 0;
    }
    for (int32_t i = poolSize_ - 1; i >= 0; --i) {
        pool_[i].event.next = freeNodes_;
        freeNodes_ = &pool_[i].event;
    }
}

bool EventQueue::fromPool(const QueueNode* node) const noexcept {
    const auto address = reinterpret_cast<uintptr_t>(node);
    const auto first = reinterpret_cast<uintptr_t>(pool_);
    return pool_ != nullptr && address >= first &&
           address < first + static_cast<uintptr_t>(poolSize_) * sizeof(QueueNode);
}

QueueNode* EventQueue::takeNode() noexcept {
    if (ModuleEvent* free = freeNodes_) {
        freeNodes_ = free->next;
        return nodeOf(free);
    }
    return new (std::nothrow) QueueNode;
}

bool EventQueue::insert(const ModuleEvent& event) noexcept {
    QueueNode* node = takeNode();
    if (node == nullptr) {
        return false;
    }
    node->event = ModuleEvent{event.time, event.type, event.a, event.b, event.target, nullptr};
    link(node);
    return true;
}

bool EventQueue::insertCall(uint32_t time, const DeferredCall& call) noexcept {
    QueueNode* node = takeNode();
    if (node == nullptr) {
        return false;
    }
    node->call = call;
    node->event = ModuleEvent{
        time, EventType::DeferredCall, 0, 0, reinterpret_cast<intptr_t>(&node->call), nullptr};
    link(node);
    return true;
}

void EventQueue::link(QueueNode* node) noexcept {
    ModuleEvent* event = &node->event;
    if (tail_ == nullptr) {
        head_ = event;
        tail_ = event;
        return;
    }
    if (!later(tail_->time, event->time)) {
        tail_->next = event;
        tail_ = event;
        return;
    }
    // Earlier than the last one: walk from the head past every event that is not later.
    ModuleEvent** place = &head_;
    while (!later((*place)->time, event->time)) {
        place = &(*place)->next;
    }
    event->next = *place;
    *place = event;
}

ModuleEvent* EventQueue::popFront() noexcept {
    ModuleEvent* event = head_;
    if (event != nullptr) {
        head_ = event->next;
        if (head_ == nullptr) {
            tail_ = nullptr;
        }
        event->next = nullptr;
    }
    return event;
}

void EventQueue::release(ModuleEvent* event) noexcept {
    QueueNode* node = nodeOf(event);
    if (fromPool(node)) {
        event->next = freeNodes_;
        freeNodes_ = event;
    } else {
        delete node;
    }
}

}  // namespace kx
