#include "host/probe/guarded_records.h"

#include <atomic>
#include <cstdint>

namespace kx::host {
namespace {

// Every page handed over or taken back, for a fault handler to tell a fault on a host record
// from any other: a fixed table of page starts, each with what the module may do there in its
// low bits, filled and cleared without a lock or an allocation.
constexpr uintptr_t ReadOnly = 1;
constexpr uintptr_t TakenBack = 2;
constexpr uintptr_t Lent = 4;
constexpr uintptr_t StateBits = 7;
constexpr std::size_t KnownPages = 256;
std::array<std::atomic<uintptr_t>, KnownPages> knownPages{};
std::atomic<uintptr_t> knownPageSize{0};

// Enters the page in `state`, or drops it for state 0.
void mark(const GuardedPage& page, uintptr_t state) noexcept {
    const auto start = reinterpret_cast<uintptr_t>(page.start());
    knownPageSize.store(page.pageSize(), std::memory_order_relaxed);
    std::atomic<uintptr_t>* free = nullptr;
    for (auto& slot : knownPages) {
        const uintptr_t held = slot.load(std::memory_order_relaxed);
        if ((held & ~StateBits) == start) {
            slot.store(state == 0 ? 0 : start | state, std::memory_order_relaxed);
            return;
        }
        if (held == 0 && free == nullptr) {
            free = &slot;
        }
    }
    if (free != nullptr && state != 0) {
        free->store(start | state, std::memory_order_relaxed);
    }
}

}  // namespace

GuardedRecords::~GuardedRecords() {
    for (const auto& page : pages_) {
        mark(*page, 0);
    }
}

const char* GuardedRecords::faultAt(const void* address) noexcept {
    const auto at = reinterpret_cast<uintptr_t>(address);
    const uintptr_t size = knownPageSize.load(std::memory_order_relaxed);
    for (const auto& slot : knownPages) {
        const uintptr_t held = slot.load(std::memory_order_relaxed);
        const uintptr_t start = held & ~StateBits;
        if (held != 0 && at >= start && at - start < size) {
            if ((held & Lent) != 0) {
                return "a record the host lent the module to fill was used after the call "
                       "that filled it returned";
            }
            return (held & TakenBack) != 0
                       ? "a host record was read after the call it was handed for returned"
                       : "a write into a host record that the module may only read";
        }
    }
    return nullptr;
}

void GuardedRecords::lentAndTakenBack(const GuardedPage& page, bool entered) noexcept {
    mark(page, entered ? Lent | TakenBack : 0);
}

void GuardedRecords::takeBack(int keep) noexcept {
    for (std::size_t index = 0; index < Pages; ++index) {
        if (handed_[index] && static_cast<int>(index) != keep) {
            handed_[index] = false;
            if (pages_[index]->allow(GuardedPage::Access::None)) {
                mark(*pages_[index], TakenBack);
            }
        }
    }
}

const void* GuardedRecords::handOver(const void* record, std::size_t size, Handover kind) noexcept {
    if (record == nullptr) {
        return nullptr;
    }
    if (kind == Handover::Text) {
        takeBack(-1);
    }
    const std::size_t index = next_;
    next_ = (next_ + 1) % Pages;
    const GuardedPage& page = *pages_[index];
    mark(page, 0);
    if (!page.allow(GuardedPage::Access::ReadWrite)) {
        return record;  // the host's own copy, unguarded, rather than none
    }
    const void* placed = page.place(record, size);
    if (page.allow(GuardedPage::Access::ReadOnly)) {
        mark(page, ReadOnly);
    }
    handed_[index] = true;
    lastEvent_ = kind == Handover::Event ? static_cast<int>(index) : -1;
    return placed;
}

void GuardedRecords::audioPath(AudioEntry entry, bool entering) noexcept {
    if (!entering) {
        takeBack(-1);
    } else {
        // The event about to be delivered is this call's own.
        takeBack(entry == AudioEntry::EventDelivery ? lastEvent_ : -1);
    }
    lastEvent_ = -1;
}

void GuardedRecords::dispatched() noexcept {
    takeBack(-1);
    lastEvent_ = -1;
}

}  // namespace kx::host
