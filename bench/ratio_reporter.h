#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace kx::bench {

// Google Benchmark's table, and afterwards ratios between runs of the same program run:
// each run's time per item (sample or event), as the run reported it with SetItemsProcessed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Nanoseconds per item of a run, or a negative number when the run is missing.
    double nanosecondsPerItem(const std::string& run) const;
    // Prints `what` with measured / against, or "-" when a run is missing, and the target
    // the ratio is held to, if any.
    void printRatio(const std::string& what, const std::string& measured,
                    const std::string& against, const std::string& target = "") const;
    // Runs every benchmark given on the command line and prints the table.
    static void runAll(int argc, char** argv, RatioReporter& reporter);

private:
    std::map<std::string, double> nanosecondsPerItem_;
};

// Prints `what` with a ratio (a negative one as "-") and the target it is held to, if any.
void printRatioLine(const std::string& what, double ratio, const std::string& target = "");

// A run's name or a label, printf-style.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kx::bench
