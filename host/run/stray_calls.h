#pragma once

#include <atomic>
#include <cstdint>

namespace kx::host {

// Service calls that named a record the host does not hold: never handed out, or closed.
// The host answers them 0 as the interface says; a validator asks here whether any came.
// Counted without a lock, since they come on the module's audio path too.
class StrayCalls {
public:
    static void note(int32_t opcode) noexcept {
        last().store(opcode, std::memory_order_relaxed);
        count().fetch_add(1, std::memory_order_relaxed);
    }
    static int64_t seen() noexcept { return count().load(std::memory_order_relaxed); }
    // The opcode of the latest one.
    static int32_t lastOpcode() noexcept { return last().load(std::memory_order_relaxed); }
    static void reset() noexcept { count().store(0, std::memory_order_relaxed); }

private:
    static std::atomic<int64_t>& count() noexcept {
        static std::atomic<int64_t> calls{0};
        return calls;
    }
    static std::atomic<int32_t>& last() noexcept {
        static std::atomic<int32_t> opcode{0};
        return opcode;
    }
};

}  // namespace kx::host
