#pragma once

// Regular-expression matchers that read the same on every platform: GoogleTest's own are
// POSIX extended on Linux and a far smaller language on Windows.
#include <gmock/gmock.h>

#include <regex>
#include <string>

namespace kx::test {

// The whole text matches `pattern` (ECMAScript).
MATCHER_P(MatchesPattern, pattern, "matches " + testing::PrintToString(pattern)) {
    return std::regex_match(std::string(arg), std::regex(pattern));
}

// Some part of the text matches `pattern` (ECMAScript).
MATCHER_P(ContainsPattern, pattern, "contains " + testing::PrintToString(pattern)) {
    return std::regex_search(std::string(arg), std::regex(pattern));
}

}  // namespace kx::test
