#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tools/kxhost/output_ledger.h"

namespace kx::tool {

// An output written under a temporary name in its own folder ("DIR/.NAME.kxhost-PID.part"),
// so that its name holds a whole file or the one before. The system holds every byte as soon
// as it is written, so a process that dies leaves every byte it wrote, and the ledger says
// how many of them are whole. On Linux the bytes go into a shared mapping of the file, which
// grows by reserved stretches, so a full disk is a failed write, never a fault; the first
// stretch stays mapped too: a file's head is rewritten as its end grows. On Windows they are
// written to the file, whose cache outlives the process.
class StagedFile {
public:
    // Makes the temporary file for `target` and enters it in `ledger` (a scratch file when
    // `target` is empty: then `scratchFor` names the folder and the name it derives from).
    // Throws HostError naming the target when it cannot be made.
    StagedFile(OutputLedger& ledger, const std::string& target, const std::string& scratchFor = "");
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    const std::string& target() const noexcept { return target_; }
    const std::string& path() const noexcept { return path_; }
    std::size_t slot() const noexcept { return slot_; }
    uint64_t size() const noexcept { return size_; }

    // Appends `bytes`; throws HostError naming the target when the file cannot grow.
    void append(std::span<const std::byte> bytes);
    // Writes `bytes` at `offset`, over what is there and past the end; a gap before it is
    // zeros. Throws HostError naming the target when the file cannot grow.
    void writeAt(uint64_t offset, std::span<const std::byte> bytes);
    // Reads what the file holds from `offset` into `into`; returns the bytes read.
    std::size_t readAt(uint64_t offset, std::span<std::byte> into) const noexcept;
    // Tells the ledger that every byte so far is whole.
    void markWhole() noexcept;
    // Hands the file to another slot of the ledger, whose earlier file (if any) it replaces;
    // the slot it leaves names none: a scratch file that becomes an output, and back.
    void moveTo(std::size_t slot);
    // Cuts the file to its size and closes it; throws HostError naming the target.
    void close();

private:
    // Per platform: opens the file at path_ (fd_), then reserves what it needs first.
    void open();
    void reserveFirstStretch();
    void grow(std::size_t atLeast);
    [[noreturn]] void fail(const std::string& what, int error) const;

    OutputLedger& ledger_;
    std::string target_;
    std::string path_;
    std::size_t slot_ = 0;
    int fd_ = -1;
    uint64_t size_ = 0;
    uint64_t whole_ = 0;
    std::byte* head_ = nullptr;  // the first stretch, mapped while the file is open
    std::size_t headBytes_ = 0;
    std::byte* window_ = nullptr;  // the stretch being filled (the head at first)
    uint64_t windowStart_ = 0;
    std::size_t windowBytes_ = 0;
};

// The temporary name of a file in `folder`, derived from `name`, put in place by process
// `committer`.
std::string stagedName(const std::string& folder, const std::string& name, int32_t committer);

// Removes the temporary files in `folder` that a render put in place by a process no longer
// running left behind (one killed outright). Only a render holding the folder's lock calls it.
void removeLeftStagedFiles(const std::string& folder) noexcept;

}  // namespace kx::tool
