#include "host/run/record_table.h"

#include <cstdint>

namespace kx::host {
namespace {

// What a slot holds once its record is removed: a lookup goes on past it, an entry made
// later may take it.
const char RemovedMark = 0;
const void* const Removed = &RemovedMark;

constexpr std::size_t FirstSize = 64;

}  // namespace

RecordTable::Slots::Slots(std::size_t count) : mask(count - 1), slots(new Slot[count]) {}

RecordTable::RecordTable() {
    tables_.push_back(std::make_unique<Slots>(FirstSize));
    current_.store(tables_.back().get(), std::memory_order_release);
}

RecordTable::~RecordTable() = default;

std::size_t RecordTable::home(const void* record, std::size_t mask) noexcept {
    // Fibonacci hashing: records are aligned, so the address's low bits alone would crowd.
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(record));
    return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ULL) >> 32U) & mask;
}

bool RecordTable::place(Slots& into, const void* record, void* object) noexcept {
    Slot* free = nullptr;
    for (std::size_t step = 0, index = home(record, into.mask); step <= into.mask;
         ++step, index = (index + 1) & into.mask) {
        Slot& slot = into.slots[index];
        const void* held = slot.record.load(std::memory_order_relaxed);
        if (held == record) {
            slot.object.store(object, std::memory_order_release);
            return false;
        }
        if (held == Removed && free == nullptr) {
            free = &slot;
        }
        if (held == nullptr) {
            if (free == nullptr) {
                free = &slot;
            }
            break;
        }
    }
    // The object first: a lookup that sees the record finds its object.
    free->object.store(object, std::memory_order_relaxed);
    free->record.store(record, std::memory_order_release);
    return true;
}

void RecordTable::grow() {
    const Slots& old = *current_.load(std::memory_order_relaxed);
    auto larger = std::make_unique<Slots>((old.mask + 1) * 2);
    for (std::size_t index = 0; index <= old.mask; ++index) {
        const void* record = old.slots[index].record.load(std::memory_order_relaxed);
        void* object = old.slots[index].object.load(std::memory_order_relaxed);
        if (record != nullptr && record != Removed && object != nullptr) {
            place(*larger, record, object);
        }
    }
    tables_.reserve(tables_.size() + 1);
    current_.store(larger.get(), std::memory_order_release);
    tables_.push_back(std::move(larger));
}

void RecordTable::add(const void* record, void* object) {
    const std::lock_guard lock(writers_);
    // At most half full, so that a lookup ends at a free slot within a few steps.
    if ((held_ + 1) * 2 > current_.load(std::memory_order_relaxed)->mask + 1) {
        grow();
    }
    if (place(*current_.load(std::memory_order_relaxed), record, object)) {
        ++held_;
    }
}

void RecordTable::remove(const void* record) noexcept {
    const std::lock_guard lock(writers_);
    Slots& slots = *current_.load(std::memory_order_relaxed);
    for (std::size_t step = 0, index = home(record, slots.mask); step <= slots.mask;
         ++step, index = (index + 1) & slots.mask) {
        Slot& slot = slots.slots[index];
        const void* held = slot.record.load(std::memory_order_relaxed);
        if (held == nullptr) {
            return;
        }
        if (held == record) {
            slot.object.store(nullptr, std::memory_order_release);
            slot.record.store(Removed, std::memory_order_release);
            --held_;
            return;
        }
    }
}

void* RecordTable::find(const void* record) const noexcept {
    const Slots& slots = *current_.load(std::memory_order_acquire);
    for (std::size_t step = 0, index = home(record, slots.mask); step <= slots.mask;
         ++step, index = (index + 1) & slots.mask) {
        const Slot& slot = slots.slots[index];
        const void* held = slot.record.load(std::memory_order_acquire);
        if (held == record) {
            return slot.object.load(std::memory_order_acquire);
        }
        if (held == nullptr) {
            return nullptr;
        }
    }
    return nullptr;
}

}  // namespace kx::host
