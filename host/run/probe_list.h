#pragma once

#include <concepts>
#include <cstddef>
#include <vector>

#include "host/run/host_probe.h"

namespace kx::host {

// The probes attached to one of the host's objects, called in the order they were attached:
// a record handed over passes each probe in turn, and so does an answer.
class ProbeList {
public:
    ProbeList() = default;
    ProbeList(const ProbeList&) = delete;
    ProbeList& operator=(const ProbeList&) = delete;
    // Probes that outlive the object are left attached to nothing.
    ~ProbeList();

    // The first misalignment a probe asks for; 0 when none does.
    unsigned misalignment() const noexcept;
    const void* handOver(const void* record, std::size_t size, Handover kind) const noexcept;
    // Whether every probe lets the host answer the call.
    bool admits(const HostCall& call) const noexcept;
    void answered(HostCall& call) const noexcept;
    void dispatched() const noexcept;
    void beforeBlock(AudioBlock& block) const;
    // Whether any probe fills the output buffers itself.
    bool fillsOutputs() const noexcept;
    void afterBlock(const AudioBlock& block) const noexcept;

    // Tells the probes that a call of an audio-path entry runs while one lives.
    class AudioPathCall {
    public:
        AudioPathCall(const ProbeList& list, AudioEntry entry) noexcept;
        AudioPathCall(const AudioPathCall&) = delete;
        AudioPathCall& operator=(const AudioPathCall&) = delete;
        ~AudioPathCall();

    private:
        const ProbeList& list_;
        AudioEntry entry_;
    };

    // A record the host lends the module to fill while one lives: the module fills it at
    // address(), which a probe may place elsewhere; when it goes, what the module wrote there
    // is copied into the host's record.
    class Lending {
    public:
        Lending(const ProbeList& list, void* record, std::size_t size) noexcept;
        Lending(const Lending&) = delete;
        Lending& operator=(const Lending&) = delete;
        ~Lending();

        void* address() const noexcept { return placed_; }

    private:
        void* record_;
        std::size_t size_;
        HostProbe* lender_ = nullptr;
        void* placed_;
    };

    // Tells the probes that the host answers the module, on its own behalf, while one lives.
    class HostSide {
    public:
        explicit HostSide(const ProbeList& list) noexcept;
        HostSide(const HostSide&) = delete;
        HostSide& operator=(const HostSide&) = delete;
        ~HostSide();

    private:
        const ProbeList& list_;
    };

private:
    friend class HostProbe;
    std::vector<HostProbe*> probes_;
};

// An object of the host that probes can wrap.
template <class Object>
concept Probed = requires(Object& object) {
    { object.probes() } -> std::same_as<ProbeList&>;
};

}  // namespace kx::host
