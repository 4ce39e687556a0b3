#include "ini/ini_bytes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string_view>

namespace {

using ini::isDecimalDigit;
using ini::isHexDigit;
using ini::isIniSpace;
using ini::lowerAscii;
using ini::trimmed;

// The settings-text byte classes are those of the C library in the "C" locale, for each of the
// 256 bytes, the ones of 0x80 and above included.
TEST(IniBytesTest, ByteClassesAreThoseOfTheCLocale) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE(value);
        const auto byte = static_cast<char>(value);
        EXPECT_EQ(isIniSpace(byte), std::isspace(value) != 0);
        EXPECT_EQ(isDecimalDigit(byte), std::isdigit(value) != 0);
        EXPECT_EQ(isHexDigit(byte), std::isxdigit(value) != 0);
        EXPECT_EQ(lowerAscii(byte), static_cast<char>(std::tolower(value)));
    }
}

TEST(IniBytesTest, TrimmedIsAViewIntoTheTextItself) {
    const std::string_view text = "\v\f name \t value \r\n";
    const std::string_view kept = trimmed(text);
    EXPECT_EQ(kept, "name \t value");
    EXPECT_EQ(kept.data(), text.data() + 3);
    EXPECT_TRUE(trimmed(" \t\n\v\f\r").empty());
}

}  // namespace
