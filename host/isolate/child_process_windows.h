#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kx::host {

// Windows has no fork: a job runs in a child that is this program started again with its own
// command line, which finds the job's memory through sectionFromParent() and does the job the
// parent would have done in its place.

// Memory shared with the children this process starts: zeroed, and inherited by them.
// Throws HostError when the system has none to give.
class SharedSection {
public:
    explicit SharedSection(std::size_t bytes);
    SharedSection(const SharedSection&) = delete;
    SharedSection& operator=(const SharedSection&) = delete;
    ~SharedSection();

    void* memory() const noexcept { return memory_; }
    void* handle() const noexcept { return handle_; }

private:
    void* handle_ = nullptr;
    void* memory_ = nullptr;
};

// How a child ended: with an exit status, by an exception nobody handled (its code), or
// ended here after the time limit.
struct ChildEnd {
    enum class Kind { Exited, Faulted, TimedOut };
    Kind kind = Kind::Exited;
    uint32_t code = 0;
};

// Starts this program again with its command line and standard handles, `section` handed
// over, and waits for it, ending it after `timeLimitMs` (0: no limit). The child dies with
// this process. Ctrl-C and Ctrl-Break reach the child through the console they share; this
// process waits for it to stop. Throws HostError when the child cannot be started.
ChildEnd runChildOfMyself(const SharedSection& section, uint32_t timeLimitMs = 0);

// In a child started by runChildOfMyself: its section's memory, mapped once, at least `bytes`
// long. nullptr in any other process.
void* sectionFromParent(std::size_t bytes) noexcept;

// The fault an exception code stands for: "access violation", "stack overflow", ...;
// "exception 0x........" for a code without a name.
std::string exceptionText(uint32_t code);

// Whether a process's exit status is the code of an exception that ended it.
bool isExceptionCode(uint32_t status) noexcept;

}  // namespace kx::host
