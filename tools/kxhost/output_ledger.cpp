#include "tools/kxhost/output_ledger.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "host/run/host_error.h"
#include "tools/kxhost/system_files.h"
#include "tools/kxhost/system_reason.h"

namespace kx::tool {
namespace {

OutputLedger* sharedLedger = nullptr;

void copyPath(char (&into)[OutputLedger::PathBytes], const std::string& path) {
    if (path.size() >= OutputLedger::PathBytes) {
        throw host::HostError(path.substr(0, 80) + "...: the path is too long");
    }
    std::memcpy(into, path.c_str(), path.size() + 1);
}

}  // namespace

std::size_t OutputLedger::add(const std::string& target, const std::string& staged) {
    if (count_ == Capacity) {
        throw host::HostError("cannot write more than " + std::to_string(Capacity) +
                              " files in one render");
    }
    Slot& slot = slots_[count_];
    copyPath(slot.target, target);
    copyPath(slot.staged, staged);
    slot.whole = 0;
    return count_++;
}

void OutputLedger::setStaged(std::size_t slot, const std::string& staged) {
    copyPath(slots_[slot].staged, staged);
}

void OutputLedger::discard(std::size_t slot) {
    if (slots_[slot].staged[0] != '\0') {
        add("", slots_[slot].staged);
        slots_[slot].staged[0] = '\0';
    }
}

void OutputLedger::arm(double sampleRate) noexcept {
    sampleRate_ = sampleRate;
    samplesDone_ = 0;
    armed_ = true;
}

std::optional<std::string> OutputLedger::commit() noexcept {
    std::optional<std::string> failure;
    const auto fail = [&failure](const char* path, const char* what, int error) {
        if (!failure) {
            failure = std::string(path) + ": " + what + ": " + systemReason(error);
        }
    };
    for (std::size_t i = 0; i < count_; ++i) {
        Slot& slot = slots_[i];
        const bool kept = slot.target[0] != '\0' && slot.staged[0] != '\0';
        if (kept) {
            // A file whose writer died is cut after its last whole block.
            if (const int error = putInPlace(slot.staged, slot.whole, slot.target); error != 0) {
                fail(slot.target, "cannot put the file in place", error);
                static_cast<void>(std::remove(slot.staged));
            }
            continue;
        }
        if (slot.staged[0] != '\0') {
            static_cast<void>(std::remove(slot.staged));
        }
        // An earlier render's file that this one does not make goes with the rest.
        if (slot.target[0] != '\0' && std::remove(slot.target) != 0 && errno != ENOENT) {
            fail(slot.target, "cannot remove the earlier file", errno);
        }
    }
    count_ = 0;
    armed_ = false;
    return failure;
}

void OutputLedger::abandon() noexcept {
    for (std::size_t i = 0; i < count_; ++i) {
        if (slots_[i].staged[0] != '\0') {
            static_cast<void>(std::remove(slots_[i].staged));
        }
    }
    count_ = 0;
    armed_ = false;
}

std::optional<std::string> OutputLedger::finishAfterChild() noexcept {
    if (count_ == 0) {
        return std::nullopt;
    }
    // A child that died before its first block was done leaves nothing worth keeping.
    if (!armed_ || samplesDone_ == 0) {
        abandon();
        return std::nullopt;
    }
    const int64_t samples = samplesDone_;
    const double rate = sampleRate_;
    if (std::optional<std::string> failure = commit()) {
        return failure;
    }
    try {
        return holdsText(samples, rate);
    } catch (...) {
        return std::nullopt;
    }
}

std::string holdsText(int64_t samples, double sampleRate) {
    char text[64];
    static_cast<void>(std::snprintf(text, sizeof text, "the files hold 0 to %.2f s",
                                    static_cast<double>(samples) / sampleRate));
    return text;
}

OutputLedger& outputLedger() noexcept {
    if (sharedLedger != nullptr) {
        return *sharedLedger;
    }
    static OutputLedger own(thisProcess());
    return own;
}

void useOutputLedger(OutputLedger* ledger) noexcept { sharedLedger = ledger; }

}  // namespace kx::tool
