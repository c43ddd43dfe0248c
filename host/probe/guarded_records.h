#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "host/probe/guarded_page.h"
#include "host/run/host_probe.h"
#include "host/run/probe_list.h"

namespace kx::host {

// Hands every record (time information, events, texts) over so that it ends where the
// readable memory ends: the byte after what the interface gives cannot be read. Each record
// gets a page of its own that the module may only read, and that nothing can read once the
// call it was handed for has returned: a module that writes into one, or keeps its address
// and reads it later, faults at once.
//
// When a record goes: when the call it was handed in or for returns, whichever entry it was
// (the time information after the call that asked for it, an event after the dispatcher call
// that queues it or the delivery it was handed for); every record when the next text is
// handed, since a text is the host's and copied at once.
class GuardedRecords final : public HostProbe {
public:
    // Throws HostError when the pages cannot be mapped.
    template <Probed Object>
    explicit GuardedRecords(Object& object) : HostProbe(object.probes()) {
        for (auto& page : pages_) {
            page = std::make_unique<GuardedPage>();
        }
    }
    ~GuardedRecords() override;

    const void* handOver(const void* record, std::size_t size, Handover kind) noexcept override;
    void audioPath(AudioEntry entry, bool entering) noexcept override;
    void dispatched() noexcept override;

    // What a fault at `address` did, when it lies in a page that a GuardedRecords of this
    // process handed over: read a record taken back, or write one the module may only read.
    // Null for any other address. Safe to ask from a signal handler.
    static const char* faultAt(const void* address) noexcept;

    // Enters `page`, where the module filled a record the host lent it (a pin descriptor, the
    // module's properties) and which is now unreadable, so that a fault there names a record
    // kept past its call; `entered` false drops the page again before it goes.
    static void lentAndTakenBack(const GuardedPage& page, bool entered) noexcept;

private:
    // Makes every page handed over unreadable, but for `keep` (-1: none).
    void takeBack(int keep) noexcept;

    // Enough that records handed in one call (time information asked once per stretch of a
    // block split by events) do not take each other's page.
    static constexpr std::size_t Pages = 24;
    std::array<std::unique_ptr<GuardedPage>, Pages> pages_;
    std::array<bool, Pages> handed_{};
    std::size_t next_ = 0;
    int lastEvent_ = -1;
};

}  // namespace kx::host
