#include "core/setting_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();

TEST(SettingNumberTest, ReadsTheNumberAtTheStartAsAtofDoesInTheCLocale) {
    struct Case {
        std::string text;
        float value;
    };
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
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(SettingNumber(text), value);
    }
}

TEST(SettingNumberTest, TellsHowMuchOfTheTextTheNumberTook) {
    struct Case {
        std::string text;
        std::size_t length;
    };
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
    };
    for (const auto& [text, length] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(ReadSettingNumber(text).length, length);
    }
}

TEST(SettingNumberTest, NotANumberIsKeptAsOne) {
    for (const std::string text : {"nan", "NaN", "-nan", "nan(123)", " NAN junk"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(std::isnan(SettingNumber(text)));
    }
}

TEST(SettingNumberTest, TheHostsLocaleDoesNotChangeTheDecimalPoint) {
    const char* const commaLocales[] = {"de_DE.UTF-8", "de_DE", "German_Germany.1252", "German"};
    const std::string before = std::setlocale(LC_ALL, nullptr);
    bool switched = false;
    for (const char* name : commaLocales) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            switched = true;
            break;
        }
    }
    if (!switched) {
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    }
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    const float read = SettingNumber("1.5");
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(read, 1.5f);
}

}  // namespace
