#include "host/validate/process_budget.h"

#include <algorithm>
#include <cstdio>

namespace kx::host::validate {

void judgeProcessBudget(Session& session, std::vector<std::chrono::nanoseconds> durations) {
    if (durations.empty()) {
        return;  // no call was timed: the test failed before
    }
    const auto middle = durations.begin() + static_cast<std::ptrdiff_t>(durations.size() / 2);
    std::nth_element(durations.begin(), middle, durations.end());
    const double tookMicroseconds = std::chrono::duration<double, std::micro>(*middle).count();
    const double budgetMicroseconds =
        1.0e6 * static_cast<double>(BudgetBlockSize) / static_cast<double>(BudgetSampleRate);
    const double percent = 100.0 * tookMicroseconds / budgetMicroseconds;
    if (percent > BudgetLimitPercent) {
        char text[200];
        static_cast<void>(std::snprintf(
            text, sizeof text,
            "median process call of %d samples at %.0f Hz took %.0f µs, %.0f %% of its %.0f µs "
            "budget; the limit is %.0f %%",
            static_cast<int>(BudgetBlockSize), static_cast<double>(BudgetSampleRate),
            tookMicroseconds, percent, budgetMicroseconds, BudgetLimitPercent));
        session.fail(text);
    }
}

}  // namespace kx::host::validate
