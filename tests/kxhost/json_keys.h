#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/kxhost/text_patterns.h"

namespace kx::test {

// Every key of an object in the JSON's one style, throughout.
inline void expectCamelCaseKeys(const nlohmann::json& json) {
    if (json.is_object()) {
        for (const auto& [key, value] : json.items()) {
            EXPECT_THAT(key, MatchesPattern("[a-z][a-zA-Z]*"));
            expectCamelCaseKeys(value);
        }
    } else if (json.is_array()) {
        for (const nlohmann::json& value : json) {
            expectCamelCaseKeys(value);
        }
    }
}

}  // namespace kx::test
