#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/pin_descriptor.h"
#include "host/run/call_log.h"
#include "host/run/plugin_library.h"
#include "host/run/probe_list.h"
#include "host/run/record_handle.h"
#include "host/run/split_plugin.h"
#include "split/process_record.h"

namespace kx::host {

// One processing-side object, driven as the host drives it: the host answers its services
// (and logs every one), keeps the sample clock and the pins' audio buffers, copies the
// events the object sends and hands them back at their time, and calls the process entry
// once per block. One thread drives an object at a time. Probes attached to its list watch or
// change what it does (host/probe/).
class SplitProcessor {
public:
    // Makes the object (makeModule, kind 1); throws HostError when the library answers null.
    explicit SplitProcessor(const SplitPlugin& plugin, const SplitObjectOptions& options = {});
    SplitProcessor(const SplitProcessor&) = delete;
    SplitProcessor& operator=(const SplitProcessor&) = delete;
    // Closes the object unless that was done.
    ~SplitProcessor();

    // The record address as makeModule returned it; null once closed.
    ProcessRecord* record() const noexcept { return record_.get(); }
    bool closed() const noexcept { return record_.get() == nullptr; }
    bool opened() const noexcept { return opened_; }

    // One dispatcher call. Close (1) through here ends the object as close() does.
    int32_t dispatch(int32_t opcode, int32_t a = 0, int32_t b = 0, intptr_t p = 0, float f = 0.0f);
    bool pinDescriptor(int32_t index, PinDescriptor& descriptor);
    // Every descriptor, asked for one index at a time until the object answers false (once).
    const std::vector<PinDescriptor>& describePins();
    void setSampleRate(float sampleRate);
    void setBlockSize(int32_t blockSize);
    // Describes the pins, then opens the object (opcode 0).
    void open();
    void close();
    // Opcode 13: the library's record naming this object's process binding.
    const ProcessBindingInfo& bindingInfo();

    // One block of `count` samples: first every event the object sent that falls before the
    // block's end goes back through the event entry, in time order, with the host's clock at
    // the event's time; then the process entry that the record holds now is called (none
    // when it is null); then the clock moves on by `count`.
    void process(int32_t count);
    // Hands an event to the object through its event entry at once, as the host does when a
    // pin changes.
    void sendEvent(const ProcessEvent& event);
    // The events the object sent that have not been handed back yet.
    const std::vector<ProcessEvent>& pendingEvents() const noexcept { return pending_; }

    // The largest block a buffer of service 7 holds.
    static constexpr int32_t MaxBufferSamples = 1 << 18;
    // Samples every buffer of service 7 has past the block, for probes to watch.
    static constexpr int32_t RoomPastBlock = 64;

    // The buffer that service 7 gave for a pin position: as many floats as the block size
    // last given with opcode 3 (at least one, at most MaxBufferSamples), at the same address
    // for the object's life; empty when the object asked for none there.
    std::span<float> audioBuffer(int32_t position) noexcept;
    // The pins of the object's table by position, as the interface builds it from the
    // descriptors: the kept ones in order, then the last one again for every further pin
    // when it repeats. A position past them reads as an input.
    const std::vector<PinDescriptor>& positionPins() const noexcept { return positionPins_; }
    // The block size last given with opcode 3.
    int32_t blockSize() const noexcept { return blockSize_; }

    // The host's sample clock: the time of the next block's first sample.
    uint32_t sampleClock() const noexcept { return clock_; }
    void setSampleClock(uint32_t clock) noexcept { clock_ = clock; }
    // How often the object said its process entry changed (service 22).
    int32_t processChanges() const noexcept { return processChanges_; }
    ProbeList& probes() noexcept { return probes_; }
    CallLog& log() noexcept { return log_; }
    const CallLog& log() const noexcept { return log_; }

    // Answers one service call of the object; called through the host's callback.
    int32_t answer(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept;

private:
    void requireOpen(const char* what) const;
    int32_t ownAnswer(int32_t opcode, int32_t a, intptr_t p) noexcept;
    void deliverDueEvents(int32_t count);
    void deliver(const ProcessEvent& event);
    std::size_t bufferSamples() const noexcept;

    // Declared first, so that it is released last, after the object is closed.
    std::shared_ptr<const PluginLibrary> library_;
    RecordHandle<ProcessRecord, SplitProcessor> record_;
    bool opened_ = false;
    bool described_ = false;
    std::vector<PinDescriptor> pins_;
    std::vector<PinDescriptor> positionPins_;
    // By position; empty where the object asked for no buffer. Each holds the block and
    // RoomPastBlock more.
    std::vector<std::vector<float>> buffers_;
    std::vector<ProcessEvent> pending_;
    CallLog log_;
    uint32_t clock_ = 0;
    uint32_t bufferClock_ = 0;
    int32_t blockSize_ = 1024;
    int32_t processChanges_ = 0;
    ProbeList probes_;
};

}  // namespace kx::host
