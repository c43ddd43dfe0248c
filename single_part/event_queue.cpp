#include "single_part/event_queue.h"

#include <xmmintrin.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace kx {
namespace {

QueueNode* nodeOf(ModuleEvent* event) noexcept { return reinterpret_cast<QueueNode*>(event); }

// The heap is four-way: its depth is half a binary heap's, and the four children of a place
// are one cache line, so that taking the earliest of many events reads few lines.
constexpr int32_t Ways = 4;
constexpr std::size_t LineBytes = 64;
// Places before the root in the array, so that every place's first child starts a line.
constexpr int32_t LeadingPlaces = Ways - 1;

// The least a full queue grows by: a few nodes more would soon be full again.
constexpr int32_t FewestGrowth = 16;
// The most nodes a queue holds: its heap's places must stay addressable in 32 bits.
constexpr int32_t MostNodes = 1 << 26;

}  // namespace

// A block of nodes, allocated as one piece of raw memory with its nodes after this header.
// Nothing writes a node until it is first used, so the pages of a large block that no event
// has reached stay untouched.
struct EventQueue::NodeBlock {
    NodeBlock* earlier;
    int32_t size;
    int32_t used;  // nodes handed out so far, from the first on

    QueueNode* nodes() noexcept {
        static_assert(sizeof(NodeBlock) % alignof(QueueNode) == 0);
        return reinterpret_cast<QueueNode*>(this + 1);
    }
};

EventQueue::~EventQueue() {
    while (NodeBlock* block = blocks_) {
        blocks_ = block->earlier;
        ::operator delete(block);
    }
    releasePlaces(heap_);
}

// The heap's places, line-aligned with the leading places in front; null when short of
// memory. Nothing is written: a place's page is touched when an event first reaches it.
EventQueue::Slot* EventQueue::allocatePlaces(int32_t places) noexcept {
    static_assert(sizeof(Slot) * Ways == LineBytes);
    void* memory = ::operator new (static_cast<std::size_t>(places + LeadingPlaces) * sizeof(Slot),
                                   std::align_val_t{LineBytes}, std::nothrow);
    return memory != nullptr ? static_cast<Slot*>(memory) + LeadingPlaces : nullptr;
}

void EventQueue::releasePlaces(Slot* places) noexcept {
    if (places != nullptr) {
        ::operator delete (places - LeadingPlaces, std::align_val_t{LineBytes});
    }
}

// Signed distance between the stamps, then between the arrival numbers, which wrap too.
bool EventQueue::earlier(const Slot& a, const Slot& b) noexcept {
    const auto apart = static_cast<int32_t>(a.time - b.time);
    return apart != 0 ? apart < 0 : static_cast<int32_t>(a.arrival - b.arrival) < 0;
}

void EventQueue::reserve(int32_t nodes) noexcept {
    if (nodes > capacity_) {
        grow(nodes - capacity_);
    }
}

// Adds a block of `nodes` nodes and the heap places for them; when memory is short, half as
// many, down to one. The heap's places move to a larger array: none of them is in use
// during the move that the queue itself does not hold.
bool EventQueue::grow(int32_t nodes) noexcept {
    if (nodes > MostNodes - capacity_) {
        nodes = MostNodes - capacity_;
    }
    for (; nodes > 0; nodes /= 2) {
        const int32_t capacity = capacity_ + nodes;
        Slot* heap = allocatePlaces(capacity);
        if (heap == nullptr) {
            continue;
        }
        auto* block = static_cast<NodeBlock*>(::operator new(
            sizeof(NodeBlock) + static_cast<std::size_t>(nodes) * sizeof(QueueNode), std::nothrow));
        if (block == nullptr) {
            releasePlaces(heap);
            continue;
        }
        if (length_ != 0) {
            std::memcpy(heap, heap_, static_cast<std::size_t>(length_) * sizeof(Slot));
        }
        releasePlaces(heap_);
        heap_ = heap;
        capacity_ = capacity;
        // Only the newest block hands out unused nodes: those the one before it has left
        // (when room is reserved before every node is taken) go on the free list.
        if (NodeBlock* previous = blocks_) {
            for (; previous->used < previous->size; ++previous->used) {
                QueueNode& node = previous->nodes()[previous->used];
                node.event.next = freeNodes_;
                freeNodes_ = &node.event;
            }
        }
        block->earlier = blocks_;
        block->size = nodes;
        block->used = 0;
        blocks_ = block;
        return true;
    }
    return false;
}

QueueNode* EventQueue::takeNode() noexcept {
    if (ModuleEvent* free = freeNodes_) {
        freeNodes_ = free->next;
        return nodeOf(free);
    }
    NodeBlock* newest = blocks_;
    if (newest == nullptr || newest->used == newest->size) {
        return nullptr;
    }
    return &newest->nodes()[newest->used++];
}

bool EventQueue::insert(const ModuleEvent& event) noexcept {
    QueueNode* node = takeNode();
    // Every node is in use: the queue grows by as many nodes as it has, here in the
    // delivery, so that no process call has to.
    if (node == nullptr && grow(capacity_ > FewestGrowth ? capacity_ : FewestGrowth)) {
        node = takeNode();
    }
    if (node == nullptr) {
        return false;
    }
    node->event = ModuleEvent{event.time, event.type, event.a, event.b, event.target, nullptr};
    queue(node);
    return true;
}

// A deferred call is queued by the module, often inside a process call, so it takes a node
// only if one is free: it never calls the heap.
bool EventQueue::insertCall(uint32_t time, const DeferredCall& call) noexcept {
    QueueNode* node = takeNode();
    if (node == nullptr) {
        return false;
    }
    node->call = call;
    node->event = ModuleEvent{
        time, EventType::DeferredCall, 0, 0, reinterpret_cast<intptr_t>(&node->call), nullptr};
    queue(node);
    return true;
}

// An event earlier than every one in the heap goes in front of it while there is room;
// when the front is full, the latest of the front and the new key goes to the heap, whose
// root it then becomes. Everything in front stays earlier than everything in the heap.
void EventQueue::queue(QueueNode* node) noexcept {
    const Slot slot{node->event.time, arrivals_++, node, 0};
    if (length_ != 0 && !earlier(slot, heap_[0])) {
        push(slot);
        return;
    }
    if (nearLength_ == NearPlaces) {
        const Slot& latest = nearAt(NearPlaces - 1);
        if (earlier(latest, slot)) {
            push(slot);
            return;
        }
        push(latest);
        --nearLength_;
    }
    insertNear(slot);
}

// The new key is the latest arrival, so it goes behind every key with its stamp: at the
// end when it is the latest (events handed over in time order), at the start when it is
// the earliest, and otherwise past the later keys, which move back by one.
void EventQueue::insertNear(const Slot& slot) noexcept {
    if (nearLength_ != 0 && earlier(slot, nearAt(0))) {
        nearFirst_ = (nearFirst_ - 1) & (NearPlaces - 1);
        nearAt(0) = slot;
        ++nearLength_;
        return;
    }
    int32_t place = nearLength_;
    for (; place > 0 && earlier(slot, nearAt(place - 1)); --place) {
        nearAt(place) = nearAt(place - 1);
    }
    nearAt(place) = slot;
    ++nearLength_;
}

// There is a heap place for every node, so the new key always has one: it moves up past
// every parent that is later.
void EventQueue::push(const Slot& slot) noexcept {
    int32_t place = length_++;
    while (place > 0) {
        const int32_t parent = (place - 1) / Ways;
        if (!earlier(slot, heap_[parent])) {
            break;
        }
        heap_[place] = heap_[parent];
        place = parent;
    }
    heap_[place] = slot;
}

ModuleEvent* EventQueue::popFront() noexcept {
    if (nearLength_ != 0) {
        ModuleEvent* event = &nearAt(0).node->event;
        nearFirst_ = (nearFirst_ + 1) & (NearPlaces - 1);
        --nearLength_;
        return event;
    }
    return length_ != 0 ? popHeap() : nullptr;
}

// The last key fills the root's place and moves down past every child that is earlier.
ModuleEvent* EventQueue::popHeap() noexcept {
    ModuleEvent* event = &heap_[0].node->event;
    const Slot last = heap_[--length_];
    int32_t place = 0;
    for (;;) {
        const int32_t first = Ways * place + 1;
        if (first >= length_) {
            break;
        }
        const int32_t end = first + Ways < length_ ? first + Ways : length_;
        // The key moves down one of these four ways: their children's lines are asked for
        // now, so that the next level's read overlaps this one's instead of following it.
        for (int32_t way = 0; way < Ways; ++way) {
            _mm_prefetch(reinterpret_cast<const char*>(heap_ + Ways * (first + way) + 1),
                         _MM_HINT_T0);
        }
        int32_t child = first;
        for (int32_t other = first + 1; other < end; ++other) {
            if (earlier(heap_[other], heap_[child])) {
                child = other;
            }
        }
        if (!earlier(heap_[child], last)) {
            break;
        }
        heap_[place] = heap_[child];
        place = child;
    }
    if (length_ != 0) {
        heap_[place] = last;
        // The next event is read soon after this one is applied; its node is asked for now.
        _mm_prefetch(reinterpret_cast<const char*>(heap_[0].node), _MM_HINT_T0);
    }
    return event;
}

void EventQueue::release(ModuleEvent* event) noexcept {
    event->next = freeNodes_;
    freeNodes_ = event;
}

}  // namespace kx
