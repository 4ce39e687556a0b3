#include "ini/ini_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ini::IniLineKind;
using ini::ParsedLine;
using ini::parseLine;

struct LineCase {
    std::string line;
    IniLineKind kind;
    std::string name;
    std::string value;
};

void expectParsed(const LineCase& c) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    // Stale contents must not survive into any result.
    ParsedLine parsed{"stale name", "stale value"};
    EXPECT_EQ(parseLine(c.line, parsed), c.kind);
    EXPECT_EQ(parsed.first, c.name);
    EXPECT_EQ(parsed.second, c.value);
}

using enum ini::IniLineKind;

TEST(IniLineTest, BlankCommentAndUnrecognisedLinesCarryNoText) {
    const LineCase cases[] = {
        {"", Blank, "", ""},
        {" \t \f\v\r", Blank, "", ""},
        {"   ; note", Comment, "", ""},
        {";key=value", Comment, "", ""},
        {"# note", Unrecognised, "", ""},
        {"plain words", Unrecognised, "", ""},
        {"[Main", Unrecognised, "", ""},
        // The header is cut at its first ';' before the ']' is looked for.
        {"[Ma;in]", Unrecognised, "", ""},
        // A later ';' does not move the cut: '[a' is left, not the header '[a;b]'.
        {"[a;b] ;c", Unrecognised, "", ""},
        // Every '=' escaped: nothing to split at.
        {"key \\= value", Unrecognised, "", ""},
        {"\\=\\=", Unrecognised, "", ""},
    };
    for (const auto& c : cases) {
        expectParsed(c);
    }
}

TEST(IniLineTest, SectionHeadersRunToTheLastBracketBeforeAnyComment) {
    const LineCase cases[] = {
        {"[Main]", Section, "Main", ""},
        {" [ Main ] trailing text", Section, "Main", ""},
        {"[Main] ; note", Section, "Main", ""},
        {"[Main];note]", Section, "Main", ""},
        {"[a]b]", Section, "a]b", ""},
        {"[a=b]", Section, "a=b", ""},
        {"[]", Section, "", ""},
        {"[ \t ]", Section, "", ""},
        {"[\xC3\x84rger]", Section, "\xC3\x84rger", ""},
    };
    for (const auto& c : cases) {
        expectParsed(c);
    }
}

TEST(IniLineTest, KeyLinesSplitAtTheFirstUnescapedEquals) {
    const LineCase cases[] = {
        {"Speed = 1.5", KeyValue, "Speed", "1.5"},
        {"\tSpeed\t=\t1.5\t", KeyValue, "Speed", "1.5"},
        {"speed = 1.5 ; fast", KeyValue, "speed", "1.5 ; fast"},
        {"k = a = b", KeyValue, "k", "a = b"},
        {"k=", KeyValue, "k", ""},
        {"=5", KeyValue, "", "5"},
        {"# a = b", KeyValue, "# a", "b"},
        {"v = \"quoted ; text\"", KeyValue, "v", "\"quoted ; text\""},
        // "\=" is an escape in keys only; values keep it verbatim.
        {"a\\=b = c\\=d", KeyValue, "a=b", "c\\=d"},
        {"\\==x", KeyValue, "=", "x"},
        // A backslash before '=' always pairs with it; "\\=" leaves one backslash and '='.
        {"a\\\\=b=c", KeyValue, "a\\=b", "c"},
        // A '[' line that is not a header is read as a key line, after the cut at ';'.
        {"[x=1", KeyValue, "[x", "1"},
        {"[x=1;2]", KeyValue, "[x", "1"},
        {"key=va;lue", KeyValue, "key", "va;lue"},
    };
    for (const auto& c : cases) {
        expectParsed(c);
    }
}

TEST(IniLineTest, AnyByteSequenceGetsAKind) {
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) {
        everyByte.push_back(static_cast<char>(byte));
    }
    const LineCase cases[] = {
        {std::string("k\0=\0v", 5), KeyValue, std::string("k\0", 2), std::string("\0v", 2)},
        {"\xFF\xFE[s]", Unrecognised, "", ""},
        {everyByte, KeyValue, everyByte.substr(0, '='), everyByte.substr('=' + 1, 256 - '=' - 1)},
    };
    for (const auto& c : cases) {
        expectParsed(c);
    }
}

}  // namespace
