#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/module_properties.h"
#include "common/pin_descriptor.h"
#include "host/describe/pin_choices.h"
#include "host/probe/guarded_page.h"
#include "host/run/host_error.h"
#include "host/run/pin_walk.h"
#include "host/validate/handed_texts.h"
#include "host/validate/heap_usage.h"
#include "host/validate/run_on_texts.h"
#include "host/validate/test_case.h"

namespace kx::host::validate {

uint64_t testSeed(uint64_t seed, const std::string& group, int index) noexcept {
    uint64_t hash = seed * 0x9E3779B97F4A7C15ULL + static_cast<uint64_t>(index);
    for (const char letter : group) {
        hash = (hash ^ static_cast<unsigned char>(letter)) * 0x100000001B3ULL;
    }
    return hash;
}

bool validText(const char* text) noexcept {
    if (text == nullptr) {
        return true;
    }
    for (std::size_t length = 0; length < LongestText; ++length) {
        const auto letter = static_cast<unsigned char>(text[length]);
        if (letter == '\0') {
            return true;
        }
        if (letter < 0x20 && letter != '\n' && letter != '\t') {
            return false;
        }
    }
    return false;
}

std::vector<int32_t> indexesToTry(Session& session, int32_t pinCount) {
    constexpr int32_t Least = std::numeric_limits<int32_t>::min();
    constexpr int32_t Most = std::numeric_limits<int32_t>::max();
    std::vector<int32_t> indexes;
    indexes.reserve(static_cast<std::size_t>(pinCount + 5 + 16 * session.strictness()));
    for (int32_t index = 0; index < pinCount; ++index) {
        indexes.push_back(index);
    }
    for (const int32_t index : {pinCount, pinCount + 1, -1, Least, Most}) {
        indexes.push_back(index);
    }
    for (int extra = 0; extra < 16 * session.strictness(); ++extra) {
        indexes.push_back(static_cast<int32_t>(session.uniform(Least, Most)));
    }
    for (const int32_t index : indexes) {
        session.bad(BadInput::PinIndex, index >= 0 && index < pinCount ? 0 : 1);
    }
    return indexes;
}

namespace {

constexpr unsigned char Marker = 0xA5;
constexpr uintptr_t MarkedAddress = 0xA5A5A5A5U;

// A text field the module may leave as the host filled it, with the marker.
bool validOrUnwritten(const char* text) noexcept {
    return reinterpret_cast<uintptr_t>(text) == MarkedAddress || validText(text);
}

bool sameText(const char* first, const char* second) noexcept {
    if (first == nullptr || second == nullptr ||
        reinterpret_cast<uintptr_t>(first) == MarkedAddress ||
        reinterpret_cast<uintptr_t>(second) == MarkedAddress) {
        return first == second;
    }
    return std::strcmp(first, second) == 0;
}

// An enumeration's list of choices that the host cannot read, in words; empty when it can.
std::string unreadableChoices(const PinDescriptor& pin) {
    if (pin.datatype != PinDatatype::Enumeration || pin.datatypeExtra == nullptr ||
        reinterpret_cast<uintptr_t>(pin.datatypeExtra) == MarkedAddress ||
        !validText(pin.datatypeExtra)) {
        return "";
    }
    try {
        static_cast<void>(parseChoices(pin.datatypeExtra));
    } catch (const HostError& error) {
        return error.what();
    }
    return "";
}

bool keepsMarker(const void* record, std::size_t from, std::size_t to) noexcept {
    const auto* bytes = static_cast<const unsigned char*>(record);
    return std::all_of(bytes + from, bytes + to, [](unsigned char byte) { return byte == Marker; });
}

}  // namespace

void checkPinDescriptors(Session& session, LentRecords& lent, int32_t pinCount,
                         const std::function<int32_t(int32_t, void*)>& ask) {
    std::vector<HandedText> texts;
    for (const int32_t index : indexesToTry(session, pinCount)) {
        const bool isPin = index >= 0 && index < pinCount;
        const std::string which = "pin " + std::to_string(index);
        std::array<PinDescriptor, 2> answers{};
        for (PinDescriptor& answer : answers) {
            void* record = lent.lend(sizeof(PinDescriptor), Marker);
            const int32_t result = ask(index, record);
            std::memcpy(&answer, record, sizeof answer);
            const bool keptMarker = keepsMarker(record, 0, sizeof(PinDescriptor));
            lent.takeBack();
            if (result != (isPin ? 1 : 0)) {
                session.fail(which + ": answered " + std::to_string(result));
            }
            if (!isPin && !keptMarker) {
                session.fail(which + ": no such pin, but the record was written");
            }
            if (isPin && result != 0 && &answer == answers.data()) {
                checkHandedText(session, "the name of " + which, answer.name);
                texts.push_back({"the name of " + which, answer.name});
                for (const auto& [text, what] :
                     {std::pair{answer.defaultValue, "the default of "},
                      std::pair{answer.datatypeExtra, "the extra text of "}}) {
                    if (reinterpret_cast<uintptr_t>(text) != MarkedAddress) {
                        checkHandedText(session, what + which, text);
                        texts.push_back({what + which, text});
                    }
                }
            }
            // A pin the module denies has no texts to read; a text found unsound is not read.
            if (isPin && result != 0 && !session.failed() &&
                (!validText(answer.name) || !validOrUnwritten(answer.defaultValue) ||
                 !validOrUnwritten(answer.datatypeExtra))) {
                session.fail(which + ": a text is not valid");
            }
        }
        if (isPin && !session.failed() &&
            (!sameText(answers[0].name, answers[1].name) ||
             !sameText(answers[0].defaultValue, answers[1].defaultValue) ||
             !sameText(answers[0].datatypeExtra, answers[1].datatypeExtra))) {
            session.fail(which + ": texts differ between two asks");
        }
        if (isPin && !session.failed()) {
            if (std::string why = unreadableChoices(answers[0]); !why.empty()) {
                session.fail(why.insert(0, which + ": "));
            }
        }
    }
    // Only texts known to end are followed.
    if (!session.failed()) {
        checkRunOnTexts(session, texts);
    }
}

void checkSecondWalk(Session& session, LentRecords& lent, int32_t firstCount,
                     const std::function<int32_t(int32_t, void*)>& ask) {
    int32_t count = 0;
    for (;;) {
        const bool described =
            count < MostDescribedPins && ask(count, lent.lend(sizeof(PinDescriptor), 0)) != 0;
        lent.takeBack();
        if (!described) {
            break;
        }
        ++count;
    }
    if (count != firstCount) {
        session.fail("the second walk over the pins differs from the first: the first found " +
                     std::to_string(firstCount) + " pins, the second " + std::to_string(count));
    }
}

void checkTruthValue(Session& session, const std::string& what, int32_t result) {
    if (result != 0 && result != 1) {
        session.fail(what + " answered " + std::to_string(result) +
                     ", where a truth value is 0 or 1");
    }
}

void checkModuleProperties(Session& session, LentRecords& lent,
                           const std::function<int32_t(void*)>& ask) {
    for (int round = 0; round < 2; ++round) {
        void* record = lent.lend(sizeof(ModuleProperties), Marker);
        const int32_t result = ask(record);
        checkTruthValue(session, "module properties", result);
        ModuleProperties properties{};
        std::memcpy(&properties, record, sizeof properties);
        const bool keptMarker = keepsMarker(record, 0x0C, 0x14);
        lent.takeBack();
        if (result != 0) {
            checkHandedText(session, "the module's name", properties.name);
            checkHandedText(session, "the module's id", properties.id);
            checkHandedText(session, "the module's about text", properties.about);
        }
        if (result != 0 && !session.failed() &&
            (!validText(properties.name) || !validText(properties.id) ||
             !validText(properties.about))) {
            session.fail("module properties: a text is not valid");
        }
        if (result != 0 && round == 0 && !session.failed()) {
            checkRunOnTexts(session, {{"the module's name", properties.name},
                                      {"the module's id", properties.id},
                                      {"the module's about text", properties.about}});
        }
        if (!keptMarker) {
            session.fail("module properties: bytes 12 to 19 were written");
        }
    }
}

void measureLeaks(Session& session, const std::function<void()>& cycle) {
    for (int warmUp = 0; warmUp < 20; ++warmUp) {
        cycle();
    }
    constexpr int Cycles = 1000;
    const int64_t before = heapInUse();
    for (int round = 0; round < Cycles && !session.failed(); ++round) {
        cycle();
    }
    const int64_t growth = heapInUse() - before;
    session.keepLeak(growth, Cycles);
    if (growth >= Cycles) {
        session.fail("the heap grew by " + std::to_string(growth) + " bytes over " +
                     std::to_string(Cycles) + " instances");
    }
}

void failOnAudioPathCalls(Session& session, std::initializer_list<realtime::AudioEntry> entries) {
    session.keepAudioCounts();
    for (const realtime::AudioEntry entry : entries) {
        const realtime::Counts counts = realtime::counts(entry);
        if (counts.total() > 0) {
            session.fail(std::string("during ") + realtime::entryName(entry) + ": " +
                         std::to_string(counts.allocations) + " allocations, " +
                         std::to_string(counts.releases) + " releases, " +
                         std::to_string(counts.locks) + " locks, " + std::to_string(counts.sleeps) +
                         " sleeps, " + std::to_string(counts.waits) + " waiting system calls, " +
                         std::to_string(counts.inputOutput) + " file or socket I/O calls, " +
                         std::to_string(counts.mappings) + " memory map changes");
        }
    }
}

}  // namespace kx::host::validate
