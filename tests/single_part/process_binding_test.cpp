// The process operation a module binds, named at compile time or at run time, and rebound
// later: a host may read the record's process entry once and call that address for the
// instance's whole life, so every entry the record has given runs what is bound now.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "single_part/module_base.h"

namespace kx::test {
namespace {

class Rebinding final : public ModuleBase {
public:
    Rebinding() noexcept : ModuleBase(nullptr) { setProcessFunction<&Rebinding::first>(); }

    void first(int32_t start, int32_t count) noexcept { note('A', start, count); }
    void second(int32_t start, int32_t count) noexcept { note('B', start, count); }
    void third(int32_t start, int32_t count) noexcept { note('C', start, count); }

    // Each run as the operation's letter, its start and count, and the clock it saw.
    std::vector<std::string> runs;

private:
    void note(char operation, int32_t start, int32_t count) {
        runs.push_back(std::string(1, operation) + " " + std::to_string(start) + "+" +
                       std::to_string(count) + " @" + std::to_string(sampleClock()));
    }
};

struct Step {
    const char* binding;  // what the module binds before the block
    void (*bind)(Rebinding& module);
    bool eventAtFour;  // an event queued for the block's fifth sample
    std::vector<std::string> runs;
};

TEST(ProcessBinding, AnEntryReadOnceRunsWhateverIsBoundAtEveryBlock) {
    Rebinding module;
    module.record().dispatch(&module.record(), ModuleOpcode::Open, 0, 0, 0, 0.0f);
    const ModuleProcessEntry entry = module.record().process;  // read once, as a host may

    const Step steps[] = {
        {"first, at compile time (the constructor's)", [](Rebinding&) {}, false, {"A 0+8 @0"}},
        {"second, at run time",
         [](Rebinding& m) { m.setProcessFunction(&Rebinding::second); },
         false,
         {"B 0+8 @8"}},
        {"third, at compile time",
         [](Rebinding& m) { m.setProcessFunction<&Rebinding::third>(); },
         false,
         {"C 0+8 @16"}},
        {"first again, at compile time",
         [](Rebinding& m) { m.setProcessFunction<&Rebinding::first>(); },
         false,
         {"A 0+8 @24"}},
        {"first, with an event in the block", [](Rebinding&) {}, true, {"A 0+4 @32", "A 4+4 @36"}},
        {"third, with an event in the block",
         [](Rebinding& m) { m.setProcessFunction<&Rebinding::third>(); },
         true,
         {"C 0+4 @40", "C 4+4 @44"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.binding);
        step.bind(module);
        if (step.eventAtFour) {
            // An event of a type without effect: it only splits the block.
            module.insertEvent(ModuleEvent{module.sampleClock() + 4, 99, 0, 0, 0, nullptr});
        }
        module.runs.clear();
        entry(&module.record(), 0, 8);
        EXPECT_EQ(module.runs, step.runs);
        EXPECT_EQ(module.record().process, entry);
    }
    EXPECT_EQ(module.sampleClock(), 48u);
}

}  // namespace
}  // namespace kx::test
