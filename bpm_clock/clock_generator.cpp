// The clock's generator. Between two ticks nothing changes: the three outputs hold their
// values and the countdown falls by exactly one per sample, so the stretch up to the next
// tick is written as three runs of constant values, and only the tick's own sample goes
// through the per-sample rule. The state lives in locals: a store to an output buffer may
// alias the members, which would make the compiler reload them at every sample.
#include <bit>
#include <cstdint>

#include "bpm_clock/bpm_clock.h"
#include "bpm_clock/clock_count.h"
#include "bpm_clock/constant_fill.h"

namespace bpm_clock {
namespace {

// The samples before the tick that a countdown of `left` reaches, at most `remaining`:
// ceil(left) - 1 where the plain count holds, else none. For 1 <= left <= 2^24 that is the
// whole part of the float just below left (one less in its bits), which converts exactly.
int32_t quietSamples(float left, int32_t remaining) noexcept {
    if (!countsPlainly(left)) {
        return 0;
    }
    const int32_t quiet =
        static_cast<int32_t>(std::bit_cast<float>(std::bit_cast<uint32_t>(left) - 1U));
    return quiet < remaining ? quiet : remaining;
}

// True when a countdown of `left` reaches no tick within `count` samples (count > 0) and
// counts plainly all the way: ceil(left) - 1 >= count, which for a whole count is left >
// count. A count beyond 2^24 converts to 2^24 or more, which no plain countdown exceeds.
// The countdown is positive then, so its bits order as its values do: the upper bound is
// one integer comparison, with no constant to load.
bool quietThroughout(float left, int32_t count) noexcept {
    constexpr uint32_t LongestPlainBits = std::bit_cast<uint32_t>(LongestPlainCount);
    return left > static_cast<float>(count) && std::bit_cast<uint32_t>(left) <= LongestPlainBits;
}

}  // namespace

// Defined beside the generator, so that the call of the process entry binds reaches
// generate without going through the library's symbol table.
BpmClock::BpmClock(kx::HostCallback hostCallback) noexcept : ModuleBase(hostCallback) {
    setProcessFunction<&BpmClock::generate>();
}

// The common call lies wholly before the next tick: three runs and the countdown.
void BpmClock::generate(int32_t start, int32_t count) noexcept {
    if (count <= 0) {
        return;
    }
    const float left = countdown_;
    if (!quietThroughout(left, count)) {
        generateAcrossTicks(start, count);
        return;
    }
    fillThree(pulseOut_ + start, tempoOut_ + start, transportRun_ + start, count, pulseLevel_,
              tempoValue_, transportValue_);
    countdown_ = left - static_cast<float>(count);  // exact: every step on the way was
}

// Only Pulse Out changes at every tick, and a tick's own sample starts the run of the new
// level: Pulse Out is written as one run from each tick to the next. Tempo Out and Transport
// Run change only at the tick that takes the host's record, at most once a call: they are
// written as runs before and after that sample, most often one run each for the whole call.
// At a tick the run behind it is written after the tick's work, so that some of that work
// goes on beside the stores: written before, the divide-24 call measured about a tenth of the
// floor slower, and with every run written at the end of the call 6 % slower. Once the call
// has its half period, a tick needs only the reload and the level: those are done here, in
// registers.
void BpmClock::generateAcrossTicks(int32_t start, int32_t count) noexcept {
    CallTime call;
    float* const pulseOut = pulseOut_;
    const int32_t end = start + count;
    float left = countdown_;
    float level = pulseLevel_;
    int32_t runFrom = start;     // where the run of the current Pulse Out level began
    int32_t steadyFrom = start;  // where the run of the current Tempo Out and Transport Run began

    int32_t j = start;
    for (;;) {
        const int32_t quiet = quietSamples(left, end - j);
        left -= static_cast<float>(quiet);  // exact: every step on the way was
        j += quiet;
        if (j == end) {
            break;
        }
        // One sample by the per-sample rule: the tick's, or one the plain count cannot take.
        left = countDown(left);
        if (isTick(left)) {
            const float before = level;
            if (call.haveHostTime) {
                // A later tick of the call: tick's rule with the half period the call took.
                passTick(left, level, pulseCount_, call.halfPeriod);
            } else {
                const float tempo = tempoValue_;
                const float transport = transportValue_;
                countdown_ = left;
                pulseLevel_ = level;
                tick(j, call);
                left = countdown_;
                level = pulseLevel_;
                if (std::bit_cast<uint32_t>(tempo) != std::bit_cast<uint32_t>(tempoValue_) ||
                    std::bit_cast<uint32_t>(transport) !=
                        std::bit_cast<uint32_t>(transportValue_)) {
                    fillTwo(tempoOut_ + steadyFrom, transportRun_ + steadyFrom, j - steadyFrom,
                            tempo, transport);
                    steadyFrom = j;
                }
            }
            fillOne(pulseOut + runFrom, j - runFrom, before);
            runFrom = j;
        }
        if (++j == end) {
            break;
        }
    }
    fillOne(pulseOut + runFrom, end - runFrom, level);
    fillTwo(tempoOut_ + steadyFrom, transportRun_ + steadyFrom, end - steadyFrom, tempoValue_,
            transportValue_);
    countdown_ = left;
    pulseLevel_ = level;
}

}  // namespace bpm_clock
