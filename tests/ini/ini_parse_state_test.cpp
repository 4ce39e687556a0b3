/*
 * Checks readIniText on bytes held in memory. It covers the same cases as a line-by-line reading,
 * plus IniSelection, which limits which section and which keys reach the document. readText gives
 * each call a fresh document and returns its describe text.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "describe_document.h"
#include "ini/ini_file_reader.h"

namespace {

using ini::IniDocument;
using ini::IniSelection;
using ini::readIniText;

std::string readText(std::string_view text, IniSelection selection = {}) {
    // The text is copied into a string of its own, so readIniText works on a writable buffer that
    // belongs to this call alone.
    std::string bytes(text);
    IniDocument document;
    // A default-built selection keeps every section and key, as the "everything" case shows.
    EXPECT_TRUE(readIniText(bytes.data(), bytes.size(), document, std::move(selection)));
    return describe(document);
}

using namespace std::string_view_literals;

TEST(IniParseStateTest, KeysBeforeTheFirstHeaderAreDropped) {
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
    // Each UTF-16 zero byte vanishes, so "[s]" follows the two mark bytes on line one and is no
    // header. k=v is then dropped, and [t] keeps j=w.
    EXPECT_EQ(readText(utf16), "[t] j=w");
}

// "[ main ]" reopens [main], so requiredspeed=4 joins it. The escaped key shake\=intensity is
// stored as "shake=intensity". [main2] is a different section.
TEST(IniParseStateTest, ASelectionKeepsOnlyItsKeysOfItsSection) {
    const std::string_view text =
        "[MAIN]\nShakeIntensity=1\nOther=2\n[Audio]\nRequiredSpeed=3\n[ main ]\n"
        "REQUIREDSPEED = 4\nshake\\=intensity=5\n[main2]\nShakeIntensity=6";
    struct SelectionCase {
        std::string name;
        IniSelection selection;
        std::string document;
    };
    // Selection names match the way stored names do. " RequiredSpeed\t" and "SHAKE=INTENSITY" pick
    // their keys after trimming and lowercasing. A wanted section with no keys still appears
    // empty, and a section the text lacks gives an empty document.
    const SelectionCase cases[] = {
        {"everything",
         {},
         "[main] shakeintensity=1 other=2 requiredspeed=4 shake=intensity=5 [audio] "
         "requiredspeed=3 [main2] shakeintensity=6"},
        {"two keys of one section",
         {"Main", {"shakeintensity", " RequiredSpeed\t"}},
         "[main] shakeintensity=1 requiredspeed=4"},
        {"a key written with an escape", {"MAIN", {"SHAKE=INTENSITY"}}, "[main] shake=intensity=5"},
        {"a section with no key wanted", {"audio", {}}, "[audio]"},
        {"a section the text lacks", {"video", {"RequiredSpeed"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readText(text, c.selection), c.document);
    }
}

}  // namespace
