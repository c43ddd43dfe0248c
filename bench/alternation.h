#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kx::bench {

// Candidates timed in alternation. Round after round, each candidate does its work a fixed
// number of times, in an order shuffled anew every round, so that a slow spell of the
// machine falls on all of them alike; a ratio is the median, over the rounds, of the two
// candidates' times in the same round. Timed one after the other instead, as benchmark
// repetitions are, ratios on this machine moved by a tenth or more from run to run.
class Alternation {
public:
    // Does the candidate's work `times` times.
    using Work = std::function<void(int32_t times)>;

    // Adds a candidate; its work is done `times` times a round. Returns its number.
    int32_t add(std::string name, int32_t times, Work work);
    void run(int32_t rounds);

    const std::string& name(int32_t candidate) const;
    // Median nanoseconds per time the work was done.
    double medianTime(int32_t candidate) const;
    // Median over the rounds of measured / against.
    double medianRatio(int32_t measured, int32_t against) const;
    // The candidate with the least median time of those given.
    int32_t fastest(const std::vector<int32_t>& candidates) const;

private:
    struct Candidate {
        std::string name;
        int32_t times;
        Work work;
        std::vector<double> nanoseconds;  // per time, one value a round
    };
    std::vector<Candidate> candidates_;
};

}  // namespace kx::bench
