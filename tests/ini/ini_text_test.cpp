#include "ini/ini_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ini::foldKey;
using ini::replaceAll;
using ini::trim;

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(IniTextTest, TrimRemovesExactlyTheSixWhitespaceBytesAtBothEnds) {
    const TextCase cases[] = {
        {"", ""},
        {"plain", "plain"},
        {" \t\n\r\f\v", ""},
        {" \t a b \f\v", "a b"},
        {"\r\nkey\r\n", "key"},
        {"inner \t space", "inner \t space"},
        // Only ASCII whitespace: NBSP (0xA0), NEL (0x85) and NUL stay.
        {"\xA0value\x85", "\xA0value\x85"},
        {std::string("\0x\0", 3), std::string("\0x\0", 3)},
        {"\x1Fx\x1F", "\x1Fx\x1F"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(input));
        std::string text = input;
        trim(text);
        EXPECT_EQ(text, expected);
    }
}

TEST(IniTextTest, FoldKeyLowersAsciiCapitalsOnlyAfterTrimming) {
    const TextCase cases[] = {
        {"  Main ", "main"},
        {"KEY\t", "key"},
        {"MiXeD_09", "mixed_09"},
        // The bytes on either side of 'A'..'Z' stay as they are.
        {"@[`{", "@[`{"},
        // UTF-8 capitals are not ASCII: "ÄÖ" keeps every byte.
        {"\xC3\x84\xC3\x96", "\xC3\x84\xC3\x96"},
        {"key one", "key one"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(input));
        std::string name = input;
        foldKey(name);
        EXPECT_EQ(name, expected);
    }
}

TEST(IniTextTest, ReplaceAllScansLeftToRightWithoutRescanningInsertedText) {
    struct ReplaceCase {
        std::string text, from, to, expected;
    };
    const ReplaceCase cases[] = {
        {"a\\=b\\=c", "\\=", "=", "a=b=c"},
        {"a\\=b", "\\=", "  ", "a  b"},
        {"none", "\\=", "=", "none"},
        {"unchanged", "", "x", "unchanged"},
        // Text that contains `from` after replacing must not be replaced again (or loop).
        {"aa", "a", "aa", "aaaa"},
        {"xyz", "y", "", "xz"},
        {"\\\\==", "\\=", "=", "\\=="},
    };
    for (const auto& [text, from, to, expected] : cases) {
        SCOPED_TRACE(text + " / " + from + " -> " + to);
        std::string result = text;
        replaceAll(result, from, to);
        EXPECT_EQ(result, expected);
    }
}

}  // namespace
