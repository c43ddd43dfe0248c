#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kx::host {

// The kinds of object whose callback a module calls: each has a callback of its own.
enum class CalledKind : uint8_t { SinglePart, Processor, Editor };

// Service calls that named a record the host does not hold: never handed out, not made yet,
// or closed. The host answers them 0 as the interface says; a validator asks here what came,
// by the kind of object called and the opcode, or all of them together. Counted without a
// lock, since they come on the module's audio path too.
class UnheldCalls {
public:
    static constexpr int32_t Opcodes = 32;

    static void note(CalledKind kind, int32_t opcode) noexcept {
        if (opcode >= 0 && opcode < Opcodes) {
            slot(kind, opcode).fetch_add(1, std::memory_order_relaxed);
        }
        latest.store(opcode, std::memory_order_relaxed);
        all.fetch_add(1, std::memory_order_relaxed);
    }
    // The calls of `kind` with `opcode` since the last reset; 0 for an opcode outside the
    // table, which only seen() counts.
    static int32_t count(CalledKind kind, int32_t opcode) noexcept {
        return opcode >= 0 && opcode < Opcodes ? slot(kind, opcode).load(std::memory_order_relaxed)
                                               : 0;
    }
    // Every call since the last reset, whatever its kind and opcode.
    static int64_t seen() noexcept { return all.load(std::memory_order_relaxed); }
    // The opcode of the latest one.
    static int32_t lastOpcode() noexcept { return latest.load(std::memory_order_relaxed); }
    static void reset() noexcept {
        for (auto& kind : byOpcode) {
            for (auto& calls : kind) {
                calls.store(0, std::memory_order_relaxed);
            }
        }
        all.store(0, std::memory_order_relaxed);
    }

private:
    static std::atomic<int32_t>& slot(CalledKind kind, int32_t opcode) noexcept {
        return byOpcode[static_cast<std::size_t>(kind)][static_cast<std::size_t>(opcode)];
    }

    static constexpr std::size_t Kinds = 3;
    static inline std::array<std::array<std::atomic<int32_t>, Opcodes>, Kinds> byOpcode{};
    static inline std::atomic<int64_t> all{0};
    static inline std::atomic<int32_t> latest{0};
};

}  // namespace kx::host
