#include "bench/ratio_reporter.h"

#include <cstdarg>
#include <cstdio>

namespace kx::bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions, the median of each run stands for it; without, the single run.
    for (const Run& run : runs) {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type == Run::RT_Aggregate && !median) {
            continue;
        }
        const auto items = run.counters.find("items_per_second");
        if (items != run.counters.end() && items->second.value > 0) {
            nanosecondsPerItem_[run.run_name.str()] = 1e9 / items->second.value;
        }
    }
}

double RatioReporter::nanosecondsPerItem(const std::string& run) const {
    const auto found = nanosecondsPerItem_.find(run);
    return found != nanosecondsPerItem_.end() ? found->second : -1.0;
}

void RatioReporter::printRatio(const std::string& what, const std::string& measured,
                               const std::string& against, const std::string& target) const {
    const double a = nanosecondsPerItem(measured);
    const double b = nanosecondsPerItem(against);
    printRatioLine(what, a > 0 && b > 0 ? a / b : -1.0, target);
}

void printRatioLine(const std::string& what, double ratio, const std::string& target) {
    if (ratio > 0) {
        std::printf("  %-66s %8.2fx", what.c_str(), ratio);
    } else {
        std::printf("  %-66s %8s", what.c_str(), "-");
    }
    std::printf("%s%s\n", target.empty() ? "" : "   target: ", target.c_str());
}

void RatioReporter::runAll(int argc, char** argv, RatioReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

std::string format(const char* pattern, ...) {
    char text[128];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

}  // namespace kx::bench
