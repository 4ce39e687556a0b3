/*
 * Checks readLines, which splits a byte buffer and hands back one line view per call to next until
 * next returns none. linesOf keeps the views and copies them all at the end, so a later line
 * written over an earlier one in the buffer would make a test fail.
 */
#include "ini/read_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using ini::LineViews;
using ini::readLines;

using namespace std::string_view_literals;

// Every line of `text`, copied out once the whole text is split, so that a line the splitter
// squeezed in place later on would show here.
std::vector<std::string> linesOf(std::string_view text) {
    std::string bytes(text);
    LineViews lines = readLines(bytes.data(), bytes.size());
    std::vector<std::string_view> views;
    while (const auto line = lines.next()) {
        views.push_back(*line);
    }
    // Once the lines run out, next keeps returning none.
    EXPECT_FALSE(lines.next().has_value());
    return {views.begin(), views.end()};
}

TEST(ReadLinesTest, LineFeedsSplitWhileCarriageReturnsAndNulsVanish) {
    struct SplitCase {
        std::string_view text;
        std::vector<std::string> lines;
    };
    // An empty text gives no lines at all, while a single NUL gives one empty line. Runs of
    // carriage returns and NULs disappear wherever they fall, so "\r\0a\0\rb\r\0\nc" gives "ab"
    // and "c".
    const SplitCase cases[] = {
        {"", {}},
        {"\n", {"", ""}},
        {"a", {"a"}},
        {"a\nb\n", {"a", "b", ""}},
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"a=1\r2\n", {"a=12", ""}},
        {"\r\r\n\r", {"", ""}},
        {"x\0y\n\0"sv, {"xy", ""}},
        {"\n\n", {"", "", ""}},
        {"\0"sv, {""}},
        {"\r\0a\0\rb\r\0\nc"sv, {"ab", "c"}},
        {"k=v\r\r\r\r\nnext", {"k=v", "next"}},
    };
    for (const auto& [text, lines] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_EQ(linesOf(text), lines);
    }
}

TEST(ReadLinesTest, AByteOrderMarkIsDroppedOnlyAtTheVeryStart) {
    struct MarkCase {
        std::string_view text;
        std::vector<std::string> lines;
    };
    // Only one mark at byte 0 is dropped. A second mark, a mark on a later line, and the first two
    // bytes of a mark all stay as text.
    const MarkCase cases[] = {
        {"\xEF\xBB\xBF", {""}},
        {"\xEF\xBB\xBF\r\n", {"", ""}},
        {"\xEF\xBB\xBF[s]\nk=v", {"[s]", "k=v"}},
        {"\xEF\xBB\xBF\xEF\xBB\xBF", {"\xEF\xBB\xBF"}},
        {"[s]\n\xEF\xBB\xBFk=v", {"[s]", "\xEF\xBB\xBFk=v"}},
        {"\xEF\xBB", {"\xEF\xBB"}},
        {"\xEF\xBB[s]", {"\xEF\xBB[s]"}},
        // UTF-16: its zero bytes drop out, its two mark bytes stay.
        {"\xFF\xFE[\0s\0]\0\n\0"sv, {"\xFF\xFE[s]", ""}},
    };
    for (const auto& [text, lines] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_EQ(linesOf(text), lines);
    }
}

}  // namespace
