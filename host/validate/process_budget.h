#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/probe/process_timer.h"
#include "host/run/probe_list.h"
#include "host/validate/session.h"

namespace kx::host::validate {

// A process call's real-time budget is its block's duration: the cost of a typical call is
// measured at this block size and rate, which the module must have been told.
inline constexpr float BudgetSampleRate = 48000.0f;
inline constexpr int32_t BudgetBlockSize = 256;
// The share of its budget a typical (median) call may take: generous, so that a sound module
// passes on a busy machine and under the sanitizers and valgrind, yet a call that spends
// most of its block's time fails.
inline constexpr double BudgetLimitPercent = 50.0;

// Fails when the median of `durations`, the plug-in's own time in process calls of
// BudgetBlockSize samples at BudgetSampleRate, is more than the limit's share of a block's
// duration; the message gives the figures.
void judgeProcessBudget(Session& session, std::vector<std::chrono::nanoseconds> durations);

// Processes blocks of BudgetBlockSize samples on `object` with `process` (the count of
// samples), a few to warm up and then enough to judge, timing each process call.
template <Probed Object>
void checkProcessBudget(Session& session, Object& object,
                        const std::function<void(int32_t)>& process) {
    constexpr int WarmUp = 10;
    constexpr int Timed = 100;
    for (int block = 0; block < WarmUp && !session.failed(); ++block) {
        process(BudgetBlockSize);
    }
    const ProcessTimer timer(object, Timed);
    for (int block = 0; block < Timed && !session.failed(); ++block) {
        process(BudgetBlockSize);
    }
    judgeProcessBudget(session, timer.durations());
}

}  // namespace kx::host::validate
