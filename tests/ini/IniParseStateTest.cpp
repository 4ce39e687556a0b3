/*
 * Checks that text run line by line through splitIniLines, parseLine and IniParseState::apply
 * builds the document that describe prints. readText keeps one state and one ParsedLine across all
 * lines, so a header on one line decides where later key lines go.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "DescribeDocument.h"
#include "ini/IniLineSplit.h"
#include "ini/IniParseState.h"

namespace {

// The text through the same steps as a file read: split, classify, apply.
std::string readText(std::string_view text) {
    IniDocument document;
    IniParseState state;
    // One ParsedLine is reused for every line, so each parseLine call must overwrite whatever the
    // previous line left in it.
    ParsedLine parsed;
    for (const std::string& line : splitIniLines(text)) {
        const IniLineKind kind = parseLine(line, parsed);
        state.apply(kind, parsed, document);
    }
    return describe(document);
}

using namespace std::string_view_literals;

// A text of n line feeds always gives n+1 lines, so an empty text gives one empty line. Carriage
// returns and NULs are removed rather than split at, so "a=1\r2\n" gives "a=12" and a last empty
// line.
TEST(IniLineSplitTest, LineFeedsSplitWhileCarriageReturnsAndNulsVanish) {
    struct SplitCase {
        std::string_view text;
        std::vector<std::string> lines;
    };
    const SplitCase cases[] = {
        {"", {""}},
        {"\n", {"", ""}},
        {"a", {"a"}},
        {"a\nb\n", {"a", "b", ""}},
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"a=1\r2\n", {"a=12", ""}},
        {"\r\r\n\r", {"", ""}},
        {"x\0y\n\0"sv, {"xy", ""}},
        {"\n\n", {"", "", ""}},
    };
    for (const auto& [text, lines] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_EQ(splitIniLines(text), lines);
    }
}

TEST(IniParseStateTest, KeysBeforeTheFirstHeaderAreDropped) {
    // x=1 comes before any header, so it has no section to go into and leaves no trace.
    EXPECT_EQ(readText("x=1\n[s]\ny=2"), "[s] y=2");
    EXPECT_EQ(readText("x=1\n; only a comment\n"), "");
}

TEST(IniParseStateTest, RepeatedHeadersReopenTheirSectionAndLaterValuesWin) {
    EXPECT_EQ(readText("[s]\na=1\n[t]\nb=2\n[S]\na=3\nc=4"), "[s] a=3 c=4 [t] b=2");
    EXPECT_EQ(readText("[MAIN]\nSpeed=1\n[ main ]\nSPEED=2"), "[main] speed=2");
}

TEST(IniParseStateTest, HeadersCreateSectionsEvenWithoutKeys) {
    EXPECT_EQ(readText("[empty]\n[full]\nk=v"), "[empty] [full] k=v");
    EXPECT_EQ(readText("[]\nk=v\n[ ]\nj=w"), "[] k=v j=w");
}

TEST(IniParseStateTest, LineEndingsDoNotChangeTheDocument) {
    const std::string expected = "[s] a=1 b=2 [t] c=3";
    const std::string_view texts[] = {
        "[s]\na=1\nb=2\n[t]\nc=3",
        "[s]\na=1\nb=2\n[t]\nc=3\n",
        "[s]\r\na=1\r\nb=2\r\n[t]\r\nc=3",
        "[s]\r\na=1\r\nb=2\r\n[t]\r\nc=3\r\n",
    };
    for (const auto text : texts) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_EQ(readText(text), expected);
    }
}

TEST(IniParseStateTest, MalformedLinesChangeNothing) {
    EXPECT_EQ(readText("[s]\nwords\n[broken\n# c\n;x=1\nk=v"), "[s] k=v");
}

TEST(IniParseStateTest, Utf16TextLosesItsZerosButKeepsItsMarkOnTheFirstLine) {
    // "[s]\nk=v\n[t]\nj=w" saved as UTF-16LE with its mark.
    const std::string_view utf16 = "\xFF\xFE[\0s\0]\0\n\0k\0=\0v\0\n\0[\0t\0]\0\n\0j\0=\0w\0"sv;
    // The first line keeps the two mark bytes ahead of "[s]", so it is no header. k=v then has no
    // section and is dropped, and only [t] j=w is left.
    EXPECT_EQ(readText(utf16), "[t] j=w");
}

}  // namespace
