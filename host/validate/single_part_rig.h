#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/pin_descriptor.h"
#include "common/time_info.h"
#include "host/describe/pin_choices.h"
#include "host/probe/audio_path_watch.h"
#include "host/probe/block_checker.h"
#include "host/probe/guarded_records.h"
#include "host/probe/input_signals.h"
#include "host/probe/lent_walk.h"
#include "host/probe/misaligned_calls.h"
#include "host/probe/time_info_override.h"
#include "host/run/single_part_host.h"
#include "host/validate/guarding.h"
#include "host/validate/session.h"

namespace kx::host::validate {

// One single-part instance under test: every call of the plug-in goes through the session,
// every block's outputs are checked.
class SinglePartRig {
public:
    SinglePartRig(Session& session, const std::string& path);

    // A new instance (main), described pin by pin, its records guarded as asked.
    void make(Guarding guarding = Guarding::None);
    // Every later entry call with the stack this many bytes past a 16-byte boundary.
    void misalign(unsigned misalignment);
    SinglePartInstance& instance() { return *instance_; }
    bool closed() const noexcept { return instance_ == nullptr || instance_->closed(); }

    int32_t dispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f);
    void setSampleRate(float rate);
    void setBlockSize(int32_t size);
    void open();
    void close();
    void sendEvent(const ModuleEvent& event);
    // Sends each enumeration input its default, as the host does before the first block.
    void sendDefaults();
    // The record service 9 answers with from the next block on; nullopt returns to the
    // transport. The calls that follow show it, so that they can be repeated.
    void overrideTimeInfo(const std::optional<TimeInfo>& info);
    // The signals the audio inputs carry from the next block on; by default a mix of every
    // kind drawn from the test's seed, with subnormals for some instances.
    void feedSignals(std::span<const Signal> mix);
    // Feeds the inputs from `seed` and `mix` from the next block on, as another rig given the
    // same would.
    void feedFrom(uint64_t seed, std::span<const Signal> mix);
    // One block; its outputs and inputs are checked, and the edges of the first output
    // counted. Subnormal outputs are let through for an instance whose inputs carried
    // subnormals: a gain, a delay or a filter may rightly pass them on.
    void process(int32_t start, int32_t count);
    int64_t lastEdges() const noexcept { return lastEdges_; }

    const std::vector<PinDescriptor>& pins() const noexcept { return pins_; }
    // The inputs the host can set, and the choices of each enumeration input.
    const std::vector<int32_t>& inputs() const noexcept { return inputs_; }
    const std::vector<PinChoice>& choicesOf(int32_t pin) const;
    bool isFloatInput(int32_t pin) const noexcept;
    // A value as a host gives in use, for an event's b: one of an enumeration's choices, a
    // float pin's bits of an ordinary float, else 0 or 1. Special floats are one group's.
    int32_t ordinaryValue(int32_t pin);
    // Told in the failure of every block's check from now on: what the test just did.
    void setNote(std::string note) { note_ = std::move(note); }

private:
    // The probes on the instance: made after it, gone before it. The time information's
    // comes before the guard, so that an override is handed over guarded too.
    struct Probes {
        std::unique_ptr<AudioPathWatch> watch;
        std::unique_ptr<TimeInfoOverride> timeInfo;
        std::unique_ptr<GuardedRecords> guarded;
        std::unique_ptr<LentWalk> lent;
        std::unique_ptr<InputSignals> signals;
        std::unique_ptr<BlockChecker> check;
        std::unique_ptr<MisalignedCalls> misaligned;
    };

    void describe();

    Session& session_;
    SinglePartPlugin plugin_;
    std::unique_ptr<SinglePartInstance> instance_;
    Probes probes_;
    std::vector<PinDescriptor> pins_;
    std::vector<std::string> pinNames_;
    std::vector<int32_t> inputs_;
    std::vector<std::vector<PinChoice>> choices_;
    int64_t lastEdges_ = 0;
    std::string timeInfoText_;
    std::optional<float> lastLevel_;
    bool opened_ = false;  // opcode 0 was sent to this instance
    std::string note_;
};

std::string describeEvent(const ModuleEvent& event);

// The usual life of an instance, as a host lives it, with `blocks` blocks processed.
void normalLife(Session& session, SinglePartRig& rig, int blocks);

}  // namespace kx::host::validate
