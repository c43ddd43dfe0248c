#include "host/validate/session.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>

#include "host/validate/special_values.h"

namespace kx::host::validate {

int32_t Session::begin(std::string_view entry, const std::string& text) noexcept {
    const int32_t slot = tally_.entryIndex(entry);
    ++tally_.entries[slot].tried;
    tally_.currentEntry = slot;
    char* line = tally_.recent[static_cast<std::size_t>(tally_.callsTotal) % RecentCalls];
    static_cast<void>(std::snprintf(line, CallTextSize, "%lld: %s",
                                    static_cast<long long>(tally_.callsTotal + 1), text.c_str()));
    ++tally_.callsTotal;
    tally_.advance();
    return slot;
}

void Session::end(int32_t slot) noexcept {
    ++tally_.entries[slot].survived;
    tally_.currentEntry = -1;
    tally_.advance();
}

void Session::bad(BadInput kind, int64_t count) noexcept {
    tally_.badInputs[static_cast<std::size_t>(kind)] += count;
}

void Session::fail(const std::string& what) {
    ++tally_.failures;
    if (tally_.failures > 1) {
        return;  // the first failure and the calls before it tell the story
    }
    std::memcpy(tally_.recentAtFailure, tally_.recent, sizeof tally_.recent);
    tally_.callsAtFailure = tally_.callsTotal;
    static_cast<void>(std::snprintf(tally_.failure, FailureSize, "%s", what.c_str()));
}

namespace {

// What a fault's sample held, in words.
std::string describeBits(uint32_t bits) {
    if (bits == MarkedNan) {
        return "the host's mark for an unwritten sample";
    }
    char text[64];
    static_cast<void>(std::snprintf(text, sizeof text, "%s (bits 0x%08X)",
                                    describeFloat(std::bit_cast<float>(bits)).c_str(), bits));
    return text;
}

std::string describeFault(SampleFaultKind kind, const SampleFault& fault,
                          std::span<const std::string> pinNames) {
    std::string text = "pin " + std::to_string(fault.pin);
    if (fault.pin >= 0 && static_cast<std::size_t>(fault.pin) < pinNames.size()) {
        text += " \"" + pinNames[static_cast<std::size_t>(fault.pin)] + "\"";
    }
    text += ", sample " + std::to_string(fault.sample) + ": ";
    switch (kind) {
    case SampleFaultKind::Unwritten:
        return text + "left unwritten inside the block";
    case SampleFaultKind::WrittenOutside:
        return text + "written outside the block, with " + describeBits(fault.after);
    case SampleFaultKind::Nan:
    case SampleFaultKind::Infinity:
    case SampleFaultKind::Subnormal:
        return text + describeBits(fault.after) + " written inside the block";
    case SampleFaultKind::InputChanged:
        return text + "an input the module may only read changed from " +
               describeBits(fault.before) + " to " + describeBits(fault.after);
    }
    return text;
}

}  // namespace

void Session::checkBlock(const BlockCheck& check, const std::string& where,
                         std::span<const std::string> pinNames) {
    tally_.output += check;
    if (check.clean()) {
        return;
    }
    char text[256];
    static_cast<void>(std::snprintf(
        text, sizeof text,
        "%lld samples unwritten, %lld written outside the block, %lld NaN, "
        "%lld infinite, %lld subnormal, %lld input samples changed",
        static_cast<long long>(check.unwritten), static_cast<long long>(check.writtenOutside),
        static_cast<long long>(check.nans), static_cast<long long>(check.infinities),
        static_cast<long long>(check.subnormals), static_cast<long long>(check.inputsChanged)));
    std::string message = where + ": " + text;
    for (std::size_t kind = 0; kind < SampleFaultKinds; ++kind) {
        const auto faultKind = static_cast<SampleFaultKind>(kind);
        if (check.count(faultKind) > 0 && check.first[kind].sample >= 0) {
            message += "; first " + describeFault(faultKind, check.first[kind], pinNames);
        }
    }
    fail(message);
}

void Session::keepAudioCounts() noexcept {
    for (int entry = 0; entry < realtime::AudioEntryCount; ++entry) {
        tally_.audioPath[entry] = realtime::counts(static_cast<realtime::AudioEntry>(entry));
    }
}

void Session::keepEdges(int64_t edges) noexcept {
    tally_.mostEdgesPerBlock = std::max(tally_.mostEdgesPerBlock, edges);
}

void Session::keepLeak(int64_t bytes, int64_t cycles) noexcept {
    tally_.leakedBytes = bytes;
    tally_.leakCycles = cycles;
}

int64_t Session::uniform(int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(random_);
}

bool Session::chance(double probability) {
    return std::bernoulli_distribution(probability)(random_);
}

int32_t Session::fuzzInteger() {
    constexpr auto Specials = static_cast<int64_t>(std::size(SpecialIntegers));
    const int64_t pick = uniform(0, Specials + 1);
    if (pick >= Specials) {
        return static_cast<int32_t>(
            uniform(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
    if (pick >= OrdinaryIntegers) {
        bad(BadInput::Integer);
    }
    return SpecialIntegers[pick];
}

float Session::fuzzFloat() {
    constexpr auto Specials = static_cast<int64_t>(std::size(SpecialFloats));
    const int64_t pick = uniform(0, Specials + 1);
    if (pick >= Specials) {
        return static_cast<float>(uniform(1, 200000));
    }
    if (pick >= OrdinaryFloats) {
        bad(BadInput::Float);
    }
    return SpecialFloats[pick];
}

std::string describeFloat(float value) {
    char text[48];
    static_cast<void>(std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value)));
    return text;
}

}  // namespace kx::host::validate
