#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kx::tool {

// What a render's files need from whoever outlives it: for each output, the name it goes in
// place under, the temporary file it is written in, and how many of its bytes are whole.
// kxhost keeps it in memory that the parent process shares with the child that renders, so
// that when a plug-in takes the child down, the parent puts in place what the child had
// completed. Paths are copied in; nothing in it points into either process's heap.
class OutputLedger {
public:
    static constexpr std::size_t Capacity = 128;
    static constexpr std::size_t PathBytes = 4096;

    // An empty ledger whose files are put in place by process `committer`.
    explicit OutputLedger(int32_t committer) noexcept : committer_(committer) {}
    OutputLedger(const OutputLedger&) = delete;
    OutputLedger& operator=(const OutputLedger&) = delete;

    // The process that puts a dead child's files in place: its number goes into their
    // temporary names, so that a later render can tell which were left behind.
    int32_t committer() const noexcept { return committer_; }

    // An output at `target` (empty for a scratch file that never goes in place) written at
    // `staged` (empty while the render makes none, so that an earlier file at `target` is
    // removed). Returns its slot; throws HostError when the ledger is full or a path too long.
    std::size_t add(const std::string& target, const std::string& staged);
    void setStaged(std::size_t slot, const std::string& staged);
    // The slot's file will not go in place after all: it is removed with the scratch files,
    // and the earlier file at the slot's target goes as if this render made none.
    void discard(std::size_t slot);
    // The first `bytes` of the slot's file are whole: a file put in place after a crash is
    // cut there.
    void setWhole(std::size_t slot, uint64_t bytes) noexcept { slots_[slot].whole = bytes; }

    // From here on a child that dies leaves its files to be put in place: the render runs.
    // `sampleRate` turns the samples done into the seconds that the files hold.
    void arm(double sampleRate) noexcept;
    void setSamplesDone(int64_t samples) noexcept { samplesDone_ = samples; }

    // Puts the whole files in place and removes the earlier outputs that this render does not
    // make, then empties the ledger. Returns the first failure's message.
    std::optional<std::string> commit() noexcept;
    // Removes every temporary file and leaves the earlier outputs as they are.
    void abandon() noexcept;
    // For the parent, after its child ended: commit when the render was running and had
    // done a block, abandon otherwise. Returns "the files hold 0 to 4.096 s" when files went in
    // place.
    std::optional<std::string> finishAfterChild() noexcept;

    bool empty() const noexcept { return count_ == 0; }

private:
    struct Slot {
        char target[PathBytes];
        char staged[PathBytes];
        uint64_t whole;
    };

    int32_t committer_;
    std::size_t count_ = 0;
    bool armed_ = false;
    double sampleRate_ = 0.0;
    int64_t samplesDone_ = 0;
    // Left as the memory came: a slot is written before it is counted.
    Slot slots_[Capacity];  // NOLINT(cppcoreguidelines-pro-type-member-init)
};

// The ledger of this process's render: the one shared with the parent when kxhost runs the
// command in a child, a ledger of this process's own otherwise.
OutputLedger& outputLedger() noexcept;
void useOutputLedger(OutputLedger* ledger) noexcept;

// A ledger in memory that a child process shares, put in place by this process.
// Throws HostError when the memory cannot be had.
class SharedOutputLedger {
public:
    SharedOutputLedger();
    SharedOutputLedger(const SharedOutputLedger&) = delete;
    SharedOutputLedger& operator=(const SharedOutputLedger&) = delete;
    ~SharedOutputLedger();

    OutputLedger& ledger() noexcept { return *ledger_; }

private:
    OutputLedger* ledger_ = nullptr;
};

// "the files hold 0 to 12.34 s" for so many samples at `sampleRate`.
std::string holdsText(int64_t samples, double sampleRate);

}  // namespace kx::tool
