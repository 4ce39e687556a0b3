/*
 * Tests the console text helpers. DisplayWidth counts the columns a UTF-8 string fills. Wrapped
 * breaks text into lines of at most ConsoleColumns, indents every line after the first by the
 * given number of spaces, and ends each line with a newline. The tests read Wrapped's output back
 * line by line, strip the indent and rebuild the input, so they check both the width limit and
 * that no text is lost or altered.
 */
#include "checker/plain_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace checker {
namespace {

// Each character takes one column whatever its byte count, so the two-byte ë counts one, while
// each of the three Japanese characters counts two.
TEST(PlainLinesTest, WideCharactersTakeTwoColumns) {
    EXPECT_EQ(DisplayWidth("Game.exe"), 8u);
    EXPECT_EQ(DisplayWidth("Zo\xC3\xAB.exe"), 7u);                        // Zoë.exe
    EXPECT_EQ(DisplayWidth("\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0"), 4u);      // Игра
    EXPECT_EQ(DisplayWidth("\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"), 6u);  // ゲーム
}

TEST(PlainLinesTest, LongTextBreaksAtSpacesAndLongWordsWhereTheLineEnds) {
    const std::string words(30, 'w');
    const std::string path = "/" + std::string(100, 'p');
    // Fifty wide characters with no space fill 100 columns, more than one line holds, so Wrapped
    // has to cut inside the word.
    const std::string japanese = [] {
        std::string text;
        for (int i = 0; i < 50; ++i) {
            text += "\xE3\x82\xB2";  // ゲ
        }
        return text;
    }();
    // The four texts are plain words, a word longer than a line, a text opening with two spaces,
    // and wide characters; each must take more than one line.
    for (const std::string& text :
         {words + " " + words + " " + words + " " + words, "Game folder: " + path,
          "  " + words + " " + words + " " + words, japanese + " " + japanese}) {
        SCOPED_TRACE(text);
        const std::string wrapped = Wrapped(text, 4);
        std::istringstream lines(wrapped);
        std::string joined;
        int count = 0;
        // count is 0 for the first line, which has no indent; every later line must begin with the
        // four spaces passed to Wrapped.
        for (std::string line; std::getline(lines, line); ++count) {
            EXPECT_LE(DisplayWidth(line), ConsoleColumns) << line;
            if (count > 0) {
                ASSERT_TRUE(line.starts_with("    ")) << line;
                line.erase(0, 4);
                // A broken word goes on where it stopped, a broken sentence after a space.
                joined += text.find(joined + line) == 0 ? "" : " ";
            }
            joined += line;
        }
        EXPECT_GT(count, 1);
        EXPECT_EQ(joined, text);
    }
    // A text that fits comes back as it is with one newline added and no indent.
    EXPECT_EQ(Wrapped("short", 2), "short\n");
}

// A path is one word with spaces that never end a line: it breaks only after a separator, so
// that no folder's or file's name is split, and a name of its own goes whole to the next line.
TEST(PlainLinesTest, APathBreaksOnlyAfterASeparator) {
    for (const char separator : {'\\', '/'}) {
        SCOPED_TRACE(separator);
        std::vector<std::string> names;
        for (const char* name :
             {"C:", "Program Files (x86)", "Some Publisher", "The Long Game Name",
              "Game of the Year Edition", "velmorant.ini"}) {
            names.push_back(name);
        }
        std::string path;
        for (const std::string& name : names) {
            path += (path.empty() ? "" : std::string(1, separator)) + name;
        }
        std::string word = path;
        // The path's spaces become NonBreakingSpace so it is one word; no output line holds one,
        // and joined still equals the text with plain spaces, so Wrapped turns them back into
        // spaces.
        std::replace(word.begin(), word.end(), ' ', NonBreakingSpace);
        const std::string wrapped = Wrapped("Settings: " + word + ", which is named.", 2);
        std::istringstream lines(wrapped);
        std::string joined;
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count) {
            EXPECT_LE(DisplayWidth(line), ConsoleColumns) << line;
            EXPECT_EQ(line.find(NonBreakingSpace), std::string::npos) << line;
            if (count > 0) {
                ASSERT_TRUE(line.starts_with("  ")) << line;
                line.erase(0, 2);
            }
            joined += line;
        }
        EXPECT_GT(count, 1);
        // The character before the first newline is the separator, so the first line ends right
        // after one and not inside a name.
        EXPECT_EQ(wrapped[wrapped.find('\n') - 1], separator) << wrapped;
        // Lines end after a separator: joined without spaces, they give the text back.
        EXPECT_EQ(joined, "Settings: " + path + ", which is named.");
        for (const std::string& name : names) {
            EXPECT_NE(wrapped.find(name), std::string::npos) << name << " split in\n" << wrapped;
        }
    }
}

TEST(PlainLinesTest, ALineAsWideAsTheConsoleStaysWhole) {
    std::string japanese;
    for (std::size_t i = 0; i < ConsoleColumns / 2; ++i) {
        japanese += "\xE3\x82\xB2";  // ゲ
    }
    // 39 + 1 + 40 makes 80 columns, so the ASSERT below ties ConsoleColumns to 80.
    const std::string words = std::string(39, 'w') + " " + std::string(40, 'w');
    for (const std::string& text : {words, std::string(ConsoleColumns, 'p'), japanese}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(DisplayWidth(text), ConsoleColumns);
        // Only text wider than the console is broken; each of these is exactly as wide and comes
        // back as one line.
        EXPECT_EQ(Wrapped(text, 2), text + "\n");
    }
}

}  // namespace
}  // namespace checker
