#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/module_properties.h"
#include "common/pin_descriptor.h"
#include "common/time_info.h"
#include "host/run/call_log.h"
#include "host/run/plugin_library.h"
#include "host/run/probe_list.h"
#include "host/run/record_handle.h"
#include "host/run/single_part_plugin.h"
#include "host/run/transport.h"
#include "single_part/module_event.h"
#include "single_part/module_record.h"

namespace kx::host {

// One module instance, driven as the host drives it: the host answers the module's service
// calls (and logs every one), keeps the sample clock and the transport, and owns the audio
// buffers of the module's pins. One thread drives an instance at a time. Probes attached to
// its list watch or change what it does (host/probe/).
class SinglePartInstance {
public:
    // Makes the instance through the plug-in's `main`; throws HostError when it answers null.
    explicit SinglePartInstance(const SinglePartPlugin& plugin);
    SinglePartInstance(const SinglePartInstance&) = delete;
    SinglePartInstance& operator=(const SinglePartInstance&) = delete;
    // Closes the instance unless that was done.
    ~SinglePartInstance();

    // The record address, as `main` returned it; null once closed.
    ModuleRecord* record() const noexcept { return record_.get(); }
    bool closed() const noexcept { return record_.get() == nullptr; }

    // One dispatcher call. Close (1) through here ends the instance as close() does.
    int32_t dispatch(int32_t opcode, int32_t a = 0, int32_t b = 0, intptr_t p = 0, float f = 0.0f);

    bool moduleProperties(ModuleProperties& properties);
    bool pinDescriptor(int32_t index, PinDescriptor& descriptor);
    void setSampleRate(float sampleRate);
    void setBlockSize(int32_t blockSize);

    // Asks for the pins one index at a time until the module answers false (once per
    // instance), then opens it.
    void open();
    void close();

    // Hands an event to the module (opcode 7); the host's record holds the five host fields.
    void sendEvent(const ModuleEvent& event);
    // A new value for an input pin at sample-clock `time`: the pin's 32 bits, so a float
    // pin's value goes as std::bit_cast<int32_t>(value).
    void setPin(int32_t pin, int32_t value, uint32_t time, int32_t state = 1);
    // The same at the start of the next block.
    void setPinNow(int32_t pin, int32_t value, int32_t state = 1);

    // Fills an audio input's samples for the coming block: the pin's index and the block's
    // stretch of its buffer.
    using InputFeed = std::function<void(int32_t pin, std::span<float> samples)>;
    // Without a feed the inputs carry silence.
    void setInputFeed(InputFeed feed) { inputFeed_ = std::move(feed); }

    // One audio block of `count` samples at buffer indexes start to start + count - 1. Every
    // audio buffer is silent beforehand; an input's then holds what the feed gives.
    void process(int32_t start, int32_t count);

    // The samples of an audio pin at the last block's indexes.
    std::span<const float> output(int32_t pin) const;
    // The whole buffer of an audio pin, past the last block's indexes too (as long as a
    // probe made it).
    std::span<const float> buffer(int32_t pin) const;

    const std::vector<PinDescriptor>& pins() const noexcept { return pins_; }
    Transport& transport() noexcept { return transport_; }
    const Transport& transport() const noexcept { return transport_; }
    CallLog& log() noexcept { return log_; }

    // The host's sample clock: the time of the next block's first sample.
    uint32_t sampleClock() const noexcept { return clock_; }
    void setSampleClock(uint32_t clock) noexcept { clock_ = clock; }

    ProbeList& probes() noexcept { return probes_; }

    // Answers one service call of the module; called through the host's callback.
    int32_t answer(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept;

private:
    void describePins();
    AudioBlock placeBuffers(int32_t start, int32_t count);
    void feedInputs(int32_t start, int32_t count);
    int32_t ownAnswer(int32_t opcode, int32_t a) const noexcept;

    // Declared first, so that it is released last: the library is unloaded, if this was its
    // last holder, only after the instance is closed.
    std::shared_ptr<const PluginLibrary> library_;
    RecordHandle<ModuleRecord, SinglePartInstance> record_;
    std::vector<PinDescriptor> pins_;
    bool described_ = false;
    std::vector<std::vector<float>> buffers_;  // one per described pin; audio pins only
    int32_t lastStart_ = 0;
    int32_t lastCount_ = 0;
    Transport transport_;
    const TimeInfo* timeInfo_ = nullptr;
    ModuleEvent eventRecord_{};  // the record sendEvent hands the module, valid for the call
    CallLog log_;
    uint32_t clock_ = 0;
    uint32_t bufferClock_ = 0;  // the sample clock at buffer index 0 of the current block
    InputFeed inputFeed_;
    ProbeList probes_;
};

}  // namespace kx::host
