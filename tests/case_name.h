#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// Names parameterised cases after their row's `note`, so CTest lists readable names:
// INSTANTIATE_TEST_SUITE_P(Cases, Suite, testing::ValuesIn(kCases), CaseName);
struct CaseNameFromNote {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const {
        std::string name = std::to_string(info.index) + "_";
        for (const char* p = info.param.note; *p != '\0'; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            name.push_back(std::isalnum(c) ? static_cast<char>(c) : '_');
        }
        return name;
    }
};
inline constexpr CaseNameFromNote CaseName{};
