#pragma once

#include <chrono>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/probe/block_check.h"
#include "host/validate/child_tally.h"

namespace kx::host::validate {

// What the validator was asked for.
struct ValidationOptions {
    std::string plugin;  // the library's path
    int strictness = 5;  // 1 to 10: how many tests, calls and cases each group makes
    uint64_t seed = 1;
    int repeat = 1;
    // A test whose child makes no call for this long hangs. Once one has hung, the module's
    // hang is reported: later tests wait at most `limitAfterHang` for theirs.
    std::chrono::milliseconds testTimeLimit{10000};
    std::chrono::milliseconds limitAfterHang{1000};
    // The whole run ends by then, whatever the module does: the test running then is
    // stopped, and those after it are not run.
    std::chrono::milliseconds runTimeLimit{60000};
    // Which tests run: those of the groups named here (all when none is), less the skipped
    // groups, and of those only the test of this name when one is given.
    std::vector<std::string> onlyGroups;
    std::vector<std::string> skipGroups;
    std::string onlyTest;
    // Every test in this process, one after another, for a debugger: a crash ends the
    // process, and nothing stops a hang.
    bool inProcess = false;
};

// One test's work inside its child: it draws the test's inputs from the test's seed, and
// logs, counts and guards every call it makes of the plug-in.
class Session {
public:
    // `disposableProcess`: the test has a child process of its own, which ends with it.
    Session(ChildTally& tally, uint64_t seed, int strictness,
            bool disposableProcess = true) noexcept
        : tally_(tally),
          random_(seed),
          strictness_(strictness),
          disposableProcess_(disposableProcess) {}

    // Calls `action`, a call of the plug-in's `entry` that `text` describes exactly. The call
    // is in the log of recent calls before it is made, so a crash inside it names it.
    template <class Action>
    decltype(auto) call(std::string_view entry, const std::string& text, Action&& action) {
        const int32_t slot = begin(entry, text);
        if constexpr (std::is_void_v<decltype(std::forward<Action>(action)())>) {
            std::forward<Action>(action)();
            end(slot);
        } else {
            decltype(auto) result = std::forward<Action>(action)();
            end(slot);
            return result;
        }
    }

    void bad(BadInput kind, int64_t count = 1) noexcept;
    // Records a failure with the recent calls; the test fails.
    void fail(const std::string& what);
    bool failed() const noexcept { return tally_.failures > 0; }
    // Adds a block's check to the figures; an unclean block fails the test, naming the first
    // sample of each fault by its pin (with its name from `pinNames`, by index, when given).
    void checkBlock(const BlockCheck& check, const std::string& where,
                    std::span<const std::string> pinNames = {});
    // Keeps the audio path's counts for the report.
    void keepAudioCounts() noexcept;
    void keepEdges(int64_t edges) noexcept;
    void keepLeak(int64_t bytes, int64_t cycles) noexcept;
    // Lets the validator see progress without a call, in long loops of the host's own work.
    void tick() noexcept { tally_.advance(); }

    int strictness() const noexcept { return strictness_; }
    bool disposableProcess() const noexcept { return disposableProcess_; }
    std::mt19937_64& random() noexcept { return random_; }
    // A whole number in [low, high].
    int64_t uniform(int64_t low, int64_t high);
    bool chance(double probability);
    // Integers {0, +-1, INT_MIN, INT_MAX, random}; the extremes are counted as bad inputs.
    int32_t fuzzInteger();
    // Floats {0, -0, the smallest subnormal, NaN, +-inf, 1e30} or an ordinary one.
    float fuzzFloat();

private:
    int32_t begin(std::string_view entry, const std::string& text) noexcept;
    void end(int32_t slot) noexcept;

    ChildTally& tally_;
    std::mt19937_64 random_;
    int strictness_;
    bool disposableProcess_;
};

std::string describeFloat(float value);

}  // namespace kx::host::validate
