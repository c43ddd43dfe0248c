#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/pin_descriptor.h"
#include "host/run/call_log.h"

namespace kx::host {

class ProbeList;

// The records a host hands a module to read.
enum class Handover { TimeInfo, Event, Text };

// The module's entries that make up its audio path.
enum class AudioEntry { Process, EventDelivery };

// One audio block as the host lays it out: a buffer per pin (only audio pins hold samples)
// and the block's indexes in them. A single-part instance's pins are its descriptors; a
// split processing object's are the pins of its table, by position, and their buffers those
// that service 7 handed out.
struct AudioBlock {
    std::span<const PinDescriptor> pins;
    std::span<std::vector<float>> buffers;
    int32_t start;
    int32_t count;
};

// Whether a described pin holds samples: an audio pin with a variable for its buffer.
inline bool holdsSamples(const PinDescriptor& pin) noexcept {
    return pin.datatype == PinDatatype::Audio && pin.variable != nullptr;
}

// Whether a pin of a block holds samples: by its descriptor, or because the host handed it
// a buffer that the object asked for.
inline bool holdsSamples(const AudioBlock& block, std::size_t pin) noexcept {
    return holdsSamples(block.pins[pin]) || !block.buffers[pin].empty();
}

// Watches or changes, from outside, what one of the host's objects does with its module: the
// object calls every probe attached to it at these points. A probe attaches itself to the
// object's list when it is made and leaves it when it goes; every hook changes nothing unless
// the probe overrides it.
class HostProbe {
public:
    HostProbe(const HostProbe&) = delete;
    HostProbe& operator=(const HostProbe&) = delete;
    virtual ~HostProbe();

    // How many bytes (0, 4, 8 or 12) past a 16-byte boundary the stack pointer is at the
    // object's calls of the module's entries.
    virtual unsigned misalignment() const noexcept { return 0; }
    // Where the module finds a record that the host hands it, `size` bytes of which it may
    // read: by default the host's own copy.
    virtual const void* handOver(const void* record, std::size_t /*size*/,
                                 Handover /*kind*/) noexcept {
        return record;
    }
    // Where the module fills a record the host lends it (a pin descriptor, the module's
    // properties): `size` bytes that hold what the host put there; by default the host's own.
    // A probe that gives another place is told with lentBack once the host has taken what
    // the module wrote from there.
    virtual void* lend(void* record, std::size_t /*size*/) noexcept { return record; }
    virtual void lentBack(void* /*placed*/) noexcept {}
    // Once a call of the module's dispatcher has returned: what the host handed for it is
    // the host's again.
    virtual void dispatched() noexcept {}
    // Before the host answers a service call of the module (call.result not yet set): false
    // has the host answer 0 without reading anything the call points to.
    virtual bool admits(const HostCall& /*call*/) noexcept { return true; }
    // One service call of the module as the host answered it (call.result), before the log
    // takes it.
    virtual void answered(HostCall& /*call*/) noexcept {}
    // Before a block's process call, with the buffers sized for the block (a probe may make
    // them longer and fill them), and after it, as the module left them.
    virtual void beforeBlock(AudioBlock& /*block*/) {}
    // Whether the probe fills the output buffers of every block itself, so that the host
    // leaves them as they are rather than silencing them first.
    virtual bool fillsOutputs() const noexcept { return false; }
    virtual void afterBlock(const AudioBlock& /*block*/) noexcept {}
    // On entering and on leaving a call of an audio-path entry, and the host's own work while
    // it answers the module.
    virtual void audioPath(AudioEntry /*entry*/, bool /*entering*/) noexcept {}
    virtual void hostSide(bool /*entering*/) noexcept {}

protected:
    // Throws std::bad_alloc when the list cannot take the probe.
    explicit HostProbe(ProbeList& list);

private:
    friend class ProbeList;
    ProbeList* list_;  // null once the object is gone
};

}  // namespace kx::host
