/*
 * Checks SettingNumber, which reads the number at the start of a settings text as atof would in
 * the C locale and gives it as a float. It also checks ReadSettingNumber, which tells how many
 * characters the number took, or gives nothing when the text does not begin with one. The cases
 * cover leading whitespace, a single sign, decimal and 0x hexadecimal forms, inf, infinity and
 * nan, and rounding through double to float. They also cover overflow, underflow, digit runs of
 * millions weighed against their exponent, and a process locale with a decimal comma.
 */
#include "core/setting_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "support/infinity.h"

using core::ReadSettingNumber;
using core::SettingNumber;
using core::SettingNumberReading;

namespace {

TEST(SettingNumberTest, ReadsTheNumberAtTheStartAsAtofDoesInTheCLocale) {
    struct Case {
        std::string text;
        float value;
    };
    // A comma ends the number, so "1,5" reads 1, and "0x" and "0xg" read just the 0 before the x.
    // 16777217 is 2^24 + 1, a float tie that goes to even 2^24. The midpoint between the float
    // maximum and 2^128 is near 3.4028235678e38: 3.40282356e38 lies below it and stays finite,
    // while 3.4028236e38 lies above it and overflows.
    const Case cases[] = {
        {"1.5", 1.5f},
        {"  \t\n\v\f\r-2.25", -2.25f},
        {"+3", 3.0f},
        {"1e3", 1000.0f},
        {"2.5E-1", 0.25f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"20 km/h", 20.0f},
        {"1.5 ; fast", 1.5f},
        {"1,5", 1.0f},
        {"0x1.8p1", 3.0f},
        {"0X10", 16.0f},
        {"-0x.8", -0.5f},
        {"0x", 0.0f},
        {"0xg", 0.0f},
        {"inf", infinity},
        {"-Infinity", -infinity},
        {"INFINITE", infinity},
        {"", 0.0f},
        {"abc", 0.0f},
        {"-", 0.0f},
        {"e5", 0.0f},
        {"\xC2\xA0"
         "1",
         0.0f},
        {"0.1", 0.1f},
        {"16777217", 16777216.0f},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"3.40282356e38", std::numeric_limits<float>::max()},
        {"3.4028236e38", infinity},
        {"3.5e38", infinity},
        {"-1e300", -infinity},
        {"1e400", infinity},
        {"-1e400", -infinity},
        {"0x1p2000", infinity},
        {"1e-400", 0.0f},
        {"1e-50", 0.0f},
        {"-1e-50", -0.0f},
        {"-0", -0.0f},
        // One sign only; after "0x" only hexadecimal digits.
        {"+-1", 0.0f},
        {"--1", 0.0f},
        {"-+1", 0.0f},
        {"0x-1", 0.0f},
        {"0x+1", 0.0f},
        {"-0x-1", -0.0f},
        {"0xinf", 0.0f},
        {"0xnan", 0.0f},
        {"-0xinf", -0.0f},
        {"0x.", 0.0f},
        {"0x.p1", 0.0f},
        // A sign with no number after it is no number: +0, not -0.
        {"-", 0.0f},
        {"- 1", 0.0f},
        {"-.", 0.0f},
        {"-e5", 0.0f},
        {"+", 0.0f},
        // An exponent without digits is not part of the number.
        {"2e", 2.0f},
        {"2e+", 2.0f},
        {"2e-x", 2.0f},
        {"0x1p", 1.0f},
        {"0x1p-", 1.0f},
        {"0x1P+2", 4.0f},
        {"0x1.8", 1.5f},
        {"0x1.8.8", 1.5f},
        {"1.5.5", 1.5f},
        // Rounded to double first, then to float, as assigning atof's result does: the double
        // nearest this text is the exact tie 1 + 2^-24, which goes to even.
        {"1.0000000596046447753906250001", 1.0f},
        {"1.0000000596046449", 1.0000001f},
        // Zero digits before a huge exponent are still zero.
        {"0e999999999999999999999", 0.0f},
        {"-0.000e999999999", -0.0f},
        {"0x0p99999999999", 0.0f},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        const float read = SettingNumber(text);
        EXPECT_EQ(read, value);
        // EXPECT_EQ counts -0 and +0 as equal, so signbit tells "-1e-50", which underflows to -0,
        // apart from "-", which gives +0.
        EXPECT_EQ(std::signbit(read), std::signbit(value));
    }
}

// Beyond double's range the reader decides between infinity and zero by the number's size:
// the place of its first digit weighed against its exponent, both in bits for a hexadecimal
// number, however long either is.
TEST(SettingNumberTest, ANumberBeyondDoublesRangeIsWeighedWholeDigitsAgainstExponent) {
    struct Case {
        std::string name;
        std::string text;
        float value;
    };
    // A 1 followed by 17,000,000 zeros is 10^17000000: with e-17000000 it is exactly 1, with
    // e-20000000 it falls below float range to 0, and with e-16000000 it goes above that range.
    const std::string manyZeros(17'000'000, '0');
    const std::string hexZeros(399, '0');
    // In hexadecimal, 0x1 followed by 399 zeros is 2^1596, so p-450 gives 2^1146, past the top,
    // and p-2700 gives 2^-1104. A 1 after 401 zero fraction digits is 2^-1604, which gives 2^96 at
    // p1700 and 2^-604, too small for a float, at p1000.
    const Case cases[] = {
        {"1, 17 million zeros, e-20000000", "1" + manyZeros + "e-20000000", 0.0f},
        {"1, 17 million zeros, e-16000000", "1" + manyZeros + "e-16000000", infinity},
        {"-1, 17 million zeros, e-20000000", "-1" + manyZeros + "e-20000000", -0.0f},
        {"0., 17 million zeros, 1e16000000", "0." + manyZeros + "1e16000000", 0.0f},
        {"0., 17 million zeros, 1e17001000", "0." + manyZeros + "1e17001000", infinity},
        {"0x1, 399 zeros, p-450", "0x1" + hexZeros + "p-450", infinity},
        {"0x1, 399 zeros, p-2700", "0x1" + hexZeros + "p-2700", 0.0f},
        {"0x0.0, 399 zeros, 1p1700", "0x0.0" + hexZeros + "1p1700", 0x1p96f},
        {"0x0.0, 399 zeros, 1p1000", "0x0.0" + hexZeros + "1p1000", 0.0f},
        {"0x0.0, 399 zeros, 1p2700", "0x0.0" + hexZeros + "1p2700", infinity},
        {"1, 17 million zeros, e-17000000", "1" + manyZeros + "e-17000000", 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float read = SettingNumber(c.text);
        EXPECT_EQ(read, c.value);
        EXPECT_EQ(std::signbit(read), std::signbit(c.value));
    }
}

TEST(SettingNumberTest, TellsHowMuchOfTheTextTheNumberTook) {
    struct Case {
        std::string text;
        std::size_t length;  // 0: the text does not begin with a number
    };
    // Leading whitespace counts toward the length. "nan(12)x" takes its brackets, but the unclosed
    // "nan(1" takes only "nan", and "infinit" is read as "inf". "0x" and "-0x-1" stop before the
    // x.
    const Case cases[] = {
        {"1.5", 3},      {"  -2.25 ; fast", 7},
        {"1,5", 1},      {"20 km/h", 2},
        {"1e3x", 3},     {"1e", 1},
        {"1e+", 1},      {"0x1.8p1!", 7},
        {"0x", 1},       {" -0xg", 3},
        {"inf", 3},      {"-Infinity!", 9},
        {"nan(12)x", 7}, {"1e400 big", 5},
        {"", 0},         {"  ", 0},
        {"fast", 0},     {"-", 0},
        {", 5", 0},      {".", 0},
        {"+-1", 0},      {"-0x-1", 2},
        {"0xinf", 1},    {"- 1", 0},
        {"0x1p", 3},     {"0x1p-2z", 6},
        {"nan(1", 3},    {"nan(a_Z9)", 9},
        {"infinit", 3},  {"0x.8", 4},
    };
    for (const auto& [text, length] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        const std::optional<SettingNumberReading> reading = ReadSettingNumber(text);
        // ASSERT stops before length is read from an empty result.
        ASSERT_EQ(reading.has_value(), length != 0);
        if (reading) {
            EXPECT_EQ(reading->length, length);
        }
    }
}

TEST(SettingNumberTest, NotANumberIsKeptAsOne) {
    // NaN never equals itself, so isnan is checked instead of EXPECT_EQ.
    for (const std::string text : {"nan", "NaN", "-nan", "nan(123)", " NAN junk"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(std::isnan(SettingNumber(text)));
    }
}

TEST(SettingNumberTest, TheHostsLocaleDoesNotChangeTheDecimalPoint) {
    const char* const commaLocales[] = {"de_DE.UTF-8", "de_DE", "German_Germany.1252", "German"};
    // The name is copied, since the C library may overwrite the text setlocale returned when it is
    // called again.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    bool switched = false;
    for (const char* name : commaLocales) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            switched = true;
            break;
        }
    }
    // A machine may have none of the listed locales installed.
    if (!switched) {
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    }
    // Confirms the active locale really uses a comma before relying on it.
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    const float read = SettingNumber("1.5");
    // The read above happened under the comma locale; the earlier locale is back before the check.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(read, 1.5f);
}

}  // namespace
