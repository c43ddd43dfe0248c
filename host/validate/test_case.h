#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/validate/session.h"

namespace kx::host::validate {

// One test: run in a child of its own with a seed of its own.
struct TestCase {
    std::string group;
    std::string name;
    uint64_t seed;
    std::function<void(Session&)> run;
};

// The tests of a plug-in of each interface, as many as the strictness asks for.
std::vector<TestCase> singlePartTests(const std::string& path, const ValidationOptions& options);
std::vector<TestCase> splitTests(const std::string& path, const ValidationOptions& options);

// A seed of its own for test `index` of a group, from the run's seed.
uint64_t testSeed(uint64_t seed, const std::string& group, int index) noexcept;

// Loading: the library exports exactly `exports`; and it loads, works and unloads 100 times
// through `cycle`.
void addLoadingTests(std::vector<TestCase>& tests, const std::string& path,
                     std::vector<std::string> exports, const std::function<void(Session&)>& cycle,
                     const ValidationOptions& options);

// Texts that a plug-in hands over: null, or zero-terminated printable text of sane length.
bool validText(const char* text) noexcept;

}  // namespace kx::host::validate
