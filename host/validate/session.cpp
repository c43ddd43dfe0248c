#include "host/validate/session.h"

#include <algorithm>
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

void Session::checkBlock(const BlockCheck& check, const std::string& where) {
    tally_.output += check;
    if (!check.clean()) {
        char text[256];
        static_cast<void>(std::snprintf(
            text, sizeof text,
            "%s: %lld samples unwritten, %lld written outside the block, %lld NaN, "
            "%lld infinite, %lld subnormal",
            where.c_str(), static_cast<long long>(check.unwritten),
            static_cast<long long>(check.writtenOutside), static_cast<long long>(check.nans),
            static_cast<long long>(check.infinities), static_cast<long long>(check.subnormals)));
        fail(text);
    }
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
