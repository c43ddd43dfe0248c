#include "single_part/event_queue.h"

#include <cstdint>
#include <new>

namespace kx {
namespace {

// True when stamp `a` is later than stamp `b` on the wrapping clock.
bool later(uint32_t a, uint32_t b) noexcept { return static_cast<int32_t>(a - b) > 0; }

QueueNode* nodeOf(ModuleEvent* event) noexcept { return reinterpret_cast<QueueNode*>(event); }

// Up to this many queued events, one that arrives out of order walks to its place.
constexpr int32_t LongestWalk = 64;

// Ends a list after `count` nodes and returns what followed them (null if nothing did).
ModuleEvent* cutAfter(ModuleEvent* list, int32_t count) noexcept {
    for (int32_t k = 1; k < count && list != nullptr; ++k) {
        list = list->next;
    }
    if (list == nullptr) {
        return nullptr;
    }
    ModuleEvent* rest = list->next;
    list->next = nullptr;
    return rest;
}

}  // namespace

EventQueue::~EventQueue() {
    while (ModuleEvent* event = popFront()) {
        release(event);
    }
    while (ModuleEvent* spare = spareHeapNodes_) {
        spareHeapNodes_ = spare->next;
        delete nodeOf(spare);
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
    if (ModuleEvent* spare = spareHeapNodes_) {
        spareHeapNodes_ = spare->next;
        return nodeOf(spare);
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
    ++length_;
    if (tail_ == nullptr) {
        head_ = event;
        tail_ = event;
        return;
    }
    if (unsorted_ || !later(tail_->time, event->time)) {
        tail_->next = event;
        tail_ = event;
        return;
    }
    if (later(head_->time, event->time)) {
        event->next = head_;
        head_ = event;
        return;
    }
    if (length_ > LongestWalk) {
        tail_->next = event;
        tail_ = event;
        unsorted_ = true;
        return;
    }
    // Between the first and the last: walk from the head past every event that is not later.
    ModuleEvent** place = &head_;
    while (!later((*place)->time, event->time)) {
        place = &(*place)->next;
    }
    event->next = *place;
    *place = event;
}

// A merge sort of the list, bottom up: runs of 1, 2, 4, ... nodes merged pairwise. Of two
// equal stamps the one from the earlier run goes first, so the arrival order is kept.
void EventQueue::sortWaiting() noexcept {
    unsorted_ = false;
    for (int32_t width = 1; width < length_; width *= 2) {
        ModuleEvent* rest = head_;
        ModuleEvent** end = &head_;
        ModuleEvent* last = nullptr;
        while (rest != nullptr) {
            ModuleEvent* left = rest;
            ModuleEvent* right = cutAfter(left, width);
            rest = cutAfter(right, width);
            while (left != nullptr || right != nullptr) {
                const bool takeLeft =
                    right == nullptr || (left != nullptr && !later(left->time, right->time));
                ModuleEvent*& taken = takeLeft ? left : right;
                *end = taken;
                end = &taken->next;
                last = taken;
                taken = taken->next;
            }
        }
        *end = nullptr;
        tail_ = last;
    }
}

ModuleEvent* EventQueue::front() noexcept {
    if (unsorted_) {
        sortWaiting();
    }
    return head_;
}

ModuleEvent* EventQueue::popFront() noexcept {
    ModuleEvent* event = front();
    if (event != nullptr) {
        head_ = event->next;
        --length_;
        if (head_ == nullptr) {
            tail_ = nullptr;
        }
        event->next = nullptr;
    }
    return event;
}

void EventQueue::release(ModuleEvent* event) noexcept {
    QueueNode* node = nodeOf(event);
    // Events are released while a block is processed, where the heap may not be called: a
    // node from the heap is kept for the next event and freed with the queue.
    if (fromPool(node)) {
        event->next = freeNodes_;
        freeNodes_ = event;
    } else {
        event->next = spareHeapNodes_;
        spareHeapNodes_ = event;
    }
}

}  // namespace kx
