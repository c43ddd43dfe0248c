#include "bench/alternation.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <utility>

namespace kx::bench {
namespace {

double median(std::vector<double> values) {
    if (values.empty()) {
        return -1.0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

int32_t Alternation::add(std::string name, int32_t times, Work work) {
    candidates_.push_back({std::move(name), times, std::move(work), {}});
    return static_cast<int32_t>(candidates_.size()) - 1;
}

void Alternation::run(int32_t rounds) {
    std::vector<std::size_t> order(candidates_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::mt19937 shuffle(1);  // the same orders in every run
    for (int32_t round = 0; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), shuffle);
        for (const std::size_t k : order) {
            Candidate& candidate = candidates_[k];
            const auto start = std::chrono::steady_clock::now();
            candidate.work(candidate.times);
            const std::chrono::duration<double, std::nano> took =
                std::chrono::steady_clock::now() - start;
            candidate.nanoseconds.push_back(took.count() / candidate.times);
        }
    }
}

const std::string& Alternation::name(int32_t candidate) const {
    return candidates_[static_cast<std::size_t>(candidate)].name;
}

double Alternation::medianTime(int32_t candidate) const {
    return median(candidates_[static_cast<std::size_t>(candidate)].nanoseconds);
}

double Alternation::medianRatio(int32_t measured, int32_t against) const {
    const std::vector<double>& a = candidates_[static_cast<std::size_t>(measured)].nanoseconds;
    const std::vector<double>& b = candidates_[static_cast<std::size_t>(against)].nanoseconds;
    std::vector<double> ratios;
    for (std::size_t round = 0; round < a.size() && round < b.size(); ++round) {
        ratios.push_back(a[round] / b[round]);
    }
    return median(ratios);
}

int32_t Alternation::fastest(const std::vector<int32_t>& candidates) const {
    int32_t best = candidates.front();
    for (const int32_t candidate : candidates) {
        if (medianTime(candidate) < medianTime(best)) {
            best = candidate;
        }
    }
    return best;
}

}  // namespace kx::bench
