// A number's text in C and a decimal-comma locale, its shorter forms, and the strict
// reading of typed text.
#include "editor/rules/LocaleNumbers.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include <limits>
#include <optional>

using namespace orvane;

namespace {

// Checks how numbers become text and text becomes numbers, against fixed tables in C and in
// German, so that point and comma output are both covered. The short display form is checked alone
// and then read back through the parser, while numberTexts lists ever shorter texts of one value.
// The printf-like forms keep their zeros or their exponent style. The two locales are constants,
// so the tests share no changing state.
const QLocale kC = QLocale::c();
const QLocale kGerman(QLocale::German, QLocale::Germany);

} // namespace

// Trailing zeros go after rounding, so 2.0049 becomes 2.00 and then "2". A negative value that
// rounds to zero loses its sign too: -0.001 gives "0".
TEST(LocaleNumbers, FormatsWithAtMostTwoDigitsAndNoGrouping) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* c;
        const char* german;
    } cases[] = {
        {2.678, "2.68", "2,68"},   {3, "3", "3"},           {2.5, "2.5", "2,5"},
        {0.1, "0.1", "0,1"},       {2.0049, "2", "2"},      {1234.5, "1234.5", "1234,5"},
        {1000000, "1000000", "1000000"},                     {-2.5, "-2.5", "-2,5"},
        {-0.001, "0", "0"},        {-0.0, "0", "0"},        {30, "30", "30"},
        {1e20, "100000000000000000000", "100000000000000000000"},
        {inf, "inf", "inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(c.value, kC), QString::fromUtf8(c.c)) << c.value;
        EXPECT_EQ(formatNumber(c.value, kGerman), QString::fromUtf8(c.german)) << c.value;
    }
}

// With no grouping, "1,000" is 1 in both locales, not a thousand, and text with two marks is
// refused. Blank, non-finite and overflowing text gives an empty optional, never 0 or infinity.
TEST(LocaleNumbers, ParsesFiniteNumbersWithEitherDecimalMarkAndNoGroupSeparators) {
    const std::optional<double> none;
    const struct {
        const char* text;
        std::optional<double> c;
        std::optional<double> german;
    } cases[] = {
        {"24", 24, 24},        {" 24 ", 24, 24},     {"\t-30", -30, -30},
        // A point and a comma are both the decimal mark, in either locale.
        {"2.5", 2.5, 2.5},     {"2,5", 2.5, 2.5},    {"1e3", 1000, 1000},
        {"1,000", 1, 1},       {"2.500", 2.5, 2.5},  {"-1.5", -1.5, -1.5},
        {"1,5e3", 1500, 1500}, {".5", 0.5, 0.5},     {"1.2,5", none, none},
        {"1..5", none, none},  {"1.000,5", none, none}, {"12a", none, none},
        {"", none, none},      {"   ", none, none},  {"Pattern", none, none},
        {"inf", none, none},   {"-inf", none, none}, {"nan", none, none},
        {"1e400", none, none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseNumber(QString::fromUtf8(c.text), kC), c.c) << c.text;
        EXPECT_EQ(parseNumber(QString::fromUtf8(c.text), kGerman), c.german) << c.text;
    }
}

TEST(LocaleNumbers, FormattedTextReadsBack) {
    // Exact equality holds because these values have at most two decimals and are exact in binary;
    // 0.125 would come back rounded.
    for (const double v : {0.0, 2.5, -17.25, 1234.75, 8192.0}) {
        for (const auto& l : {kC, kGerman}) EXPECT_EQ(parseNumber(formatNumber(v, l), l), v);
    }
}

TEST(LocaleNumbers, ShorterFormsKeepTheSign) {
    // The decimals go first, from two to none, then the exponent form drops from four significant
    // digits to one.
    EXPECT_EQ(numberTexts(-4321.256, kC),
              (QStringList{"-4321.26", "-4321.3", "-4321", "-4.321e3", "-4.32e3", "-4.3e3", "-4e3"}));
    // mid(1) skips the plain text with its 309 digits. One significant digit is all 1e308 has, so
    // the shorter exponent forms coincide and are listed once.
    EXPECT_EQ(numberTexts(1e308, kC).mid(1), (QStringList{"1e308"}));
    // Two decimals reduce this value to an unsigned 0; the exponent form that follows brings back
    // both size and sign.
    EXPECT_EQ(numberTexts(-2.5e-7, kC).mid(0, 2), (QStringList{"0", "-2.5e-7"}));
    // Rounding the largest double up would read as infinity: its digits are cut instead.
    EXPECT_EQ(numberTexts(-1.7976931348623157e308, kC).mid(1),
              (QStringList{"-1.797e308", "-1.79e308", "-1.7e308", "-1e308"}));
    EXPECT_EQ(numberTexts(3, kC), (QStringList{"3", "3e0"}));
    // The last argument is the number of decimals before the exponent: -4.32125 becomes -4,32.
    // German writes a capital E.
    EXPECT_EQ(formatPowerOfTen(-432125, kGerman, 2), "-4,32E5");
    for (const QString& text : numberTexts(-1.5e300, kGerman)) EXPECT_LT(*parseNumber(text, kGerman), 0) << text.toStdString();
}

// The other numbers the window shows are written as printf writes them, in the locale of
// the fields: trailing zeros kept, ties to even as printf rounds, no group separator.
TEST(LocaleNumbers, DecimalsAsPrintfWritesThemInTheLocale) {
    const double inf = std::numeric_limits<double>::infinity();
    // 0.125 and 2.5 are exact in binary, so they are true ties and go to the even digit: 0.12 and
    // 2. Unlike formatNumber, a negative value rounded to zero keeps its sign here.
    const struct {
        double value;
        int decimals;
        const char* c;
        const char* german;
    } cases[] = {
        {0.5, 2, "0.50", "0,50"},          {7.5, 2, "7.50", "7,50"},        {1, 1, "1.0", "1,0"},
        {0.35, 2, "0.35", "0,35"},         {0.125, 2, "0.12", "0,12"},      {150, 0, "150", "150"},
        {-0.25, 2, "-0.25", "-0,25"},      {-0.001, 2, "-0.00", "-0,00"},   {9.999, 2, "10.00", "10,00"},
        {1234.5, 2, "1234.50", "1234,50"}, {1e6, 0, "1000000", "1000000"}, {2.5, 0, "2", "2"},
        {inf, 2, "inf", "inf"},            {-inf, 0, "-inf", "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDecimals(c.value, kC, c.decimals), QString::fromUtf8(c.c)) << c.value;
        EXPECT_EQ(formatDecimals(c.value, kGerman, c.decimals), QString::fromUtf8(c.german)) << c.value;
    }
    EXPECT_EQ(formatDecimals(std::numeric_limits<double>::quiet_NaN(), kGerman, 2), "nan");
    // Digits of the locale's own where it has them.
    EXPECT_EQ(formatDecimals(12.5, QLocale(QLocale::Arabic, QLocale::Egypt), 1),
              QLocale(QLocale::Arabic, QLocale::Egypt).toString(12.5, 'f', 1));
}

// Six significant digits are kept, so 123456 stays plain while 1234567 rounds to 1.23457e+06. The
// exponent has a sign and at least two digits, unlike the one in numberTexts.
TEST(LocaleNumbers, GeneralFormAsPrintfWritesItInTheLocale) {
    const struct {
        double value;
        const char* c;
        const char* german;
    } cases[] = {
        {0, "0", "0"},          {2.5, "2.5", "2,5"},         {15, "15", "15"},
        {-7.5, "-7.5", "-7,5"}, {1e6, "1e+06", "1E+06"},     {2.5e-5, "2.5e-05", "2,5E-05"},
        {123456, "123456", "123456"},                        {1234567, "1.23457e+06", "1,23457E+06"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatGeneral(c.value, kC), QString::fromUtf8(c.c)) << c.value;
        EXPECT_EQ(formatGeneral(c.value, kGerman), QString::fromUtf8(c.german)) << c.value;
    }
}
