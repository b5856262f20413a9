// Numbers as the command line and SVG files write them: one sign rule, and a number
// beyond its type's range read as it rounds.
#include "model/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace orvane;

TEST(NumberText, ANumberBeyondItsTypeReadsAsItRounds) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"1e308", 1e308},  {"1e309", inf},   {"-1e400", -inf}, {"+1e400", inf},     {"1e-310", 1e-310},
        {"1e-400", 0.0},   {"2e-324", 0.0},  {"0e999999", 0.0}, {"0.5e1", 5.0},     {"+-3", {}},
        {"-+3", {}},       {"++3", {}},      {"1e", {}},        {"", {}},           {"1e400x", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(numberFromText<double>(c.text), c.value) << c.text;
    EXPECT_TRUE(std::signbit(*numberFromText<double>("-1e-400")));
    // A number of a hundred thousand digits: its size comes from its digits and exponent.
    EXPECT_EQ(numberFromText<double>("1" + std::string(100'000, '0')), inf);
    EXPECT_EQ(numberFromText<double>("0." + std::string(100'000, '0') + "1"), 0.0);
    EXPECT_EQ(numberFromText<double>("0." + std::string(100'000, '0') + "1e100010"), 1e9);
    // Each type by its own range; an integer that does not fit is none.
    EXPECT_EQ(numberFromText<float>("3e38"), 3e38f);
    EXPECT_EQ(numberFromText<float>("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(numberFromText<long long>("9223372036854775807"), std::numeric_limits<long long>::max());
    EXPECT_FALSE(numberFromText<long long>("9223372036854775808"));
}
